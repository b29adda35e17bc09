// TNoBackgroundPanel: a panel that never erases its background, so a picture copied onto it
// at every repaint does not flicker. It draws its bevels and border frame, fills itself only
// when asked (Background), never draws its caption, and then hands its canvas to OnPaint.
//
// Options is empty on a new panel; the window's display panel keeps it so, with BevelOuter
// none, and paints the screen bitmap from OnPaint. Canvas() is valid only during OnPaint.
#pragma once

#include <QColor>
#include <QFlags>
#include <QString>
#include <QWidget>
#include <functional>

class QPainter;

enum TPanelOption { Background = 0x1, Borders = 0x2, Erase = 0x4 };
Q_DECLARE_FLAGS(TPanelOptions, TPanelOption)
Q_DECLARE_OPERATORS_FOR_FLAGS(TPanelOptions)

enum TPanelBevel { bvNone, bvLowered, bvRaised };

class TNoBackgroundPanel : public QWidget {
 public:
  using TNotifyEvent = std::function<void(TNoBackgroundPanel* sender)>;

  explicit TNoBackgroundPanel(QWidget* parent = nullptr);

  TPanelBevel BevelOuter = bvRaised;
  TPanelBevel BevelInner = bvNone;
  int BevelWidth = 1;
  int BorderWidth = 0;
  QColor Color;  // the button face of the palette on a new panel
  QString Caption;
  TNotifyEvent OnPaint;

  TPanelOptions Options() const { return options_; }
  // A different set is stored and the panel repainted; the same set changes nothing.
  void SetOptions(TPanelOptions options);

  QPainter* Canvas() const { return canvas_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  // Whether the toolkit erases the background before painting follows Erase.
  void ApplyEraseSetting();

  TPanelOptions options_;
  QPainter* canvas_ = nullptr;
};
