// The debugger's Screen pane: the machine's picture, live, scaled to fit the pane with its
// shape kept (twice as wide as high) and centred on black, so that a debugger covering the
// main window on a small screen still shows the game. It paints the window's own screen
// bitmap (panel/ScreenPicture.h) and repaints with every refresh of the display while it is
// shown. A click gives it the focus, and then it plays from the keyboard as the display panel
// does (panel/KeyboardPlay.h); its right-click menu is the display's.
#pragma once

#include <QWidget>

class TForm1;

class TScreenPane : public QWidget {
 public:
  explicit TScreenPane(TForm1& form, QWidget* parent = nullptr);
  ~TScreenPane() override;

  // Where the picture lies in the pane.
  QRect PictureRect() const;

  QSize sizeHint() const override;
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override { return width / 2; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;

 private:
  TForm1& form_;
};
