/*
 * Each window keeps one label, found again by its object name instead of through a stored pointer.
 * ShowDisplayNote hands the text to the main window's note and, if a game view is open, to that
 * view's note as well. A note is created the first time its window needs one, belongs to that
 * window as a child, and is hidden rather than deleted between uses.
 */
#include "panel/DisplayNote.h"

#include <QLabel>
#include <QMouseEvent>
#include <QString>
#include <QTimer>
#include <algorithm>

#include "panel/Form1.h"
#include "panel/GameView.h"

namespace {

constexpr const char* kNoteName = "displayNote";
constexpr int kMaxNoteWidth = 380;

class Note : public QLabel {
 public:
  explicit Note(QWidget* parent) : QLabel(parent), hideTimer_(new QTimer(this)) {
    setObjectName(QString::fromLatin1(kNoteName));
    setWordWrap(true);
    setMargin(3);
    setFrameStyle(QFrame::Box | QFrame::Plain);
    setForegroundRole(QPalette::ToolTipText);
    setBackgroundRole(QPalette::ToolTipBase);
    setAutoFillBackground(true);
    setFocusPolicy(Qt::NoFocus);
    hideTimer_->setSingleShot(true);
    connect(hideTimer_, &QTimer::timeout, this, &QWidget::hide);
    hide();
  }

  // topRight: where the note's top right corner goes (main window), or, with bottomRight
  // set, its bottom right corner.
  void Show(const QString& text, int milliseconds, QPoint corner, bool bottomRight) {
    setText(text);
    // Text 100 pixels wide in a 1-pixel frame needs 100 + 2 * (3 + 1) + 2 = 110 pixels and stays
    // on one line; anything over 380 is held to 380 and wraps.
    const int natural = fontMetrics().horizontalAdvance(text) + 2 * (margin() + frameWidth()) + 2;
    const int width = std::min(natural, kMaxNoteWidth);
    const int height = heightForWidth(width);
    const QPoint topLeft = bottomRight ? corner - QPoint(width, height) : corner - QPoint(width, 0);
    setGeometry(QRect(topLeft, QSize(width, height > 0 ? height : sizeHint().height())));
    raise();
    show();
    // Starting a timer that is already running restarts it, so a replacing note gets its full
    // time.
    hideTimer_->start(milliseconds);
  }

 protected:
  void mousePressEvent(QMouseEvent* event) override {
    hide();
    event->accept();
  }

 private:
  QTimer* hideTimer_;
};

Note* NoteOf(QWidget* window) {
  // Note declares no Q_OBJECT, so the search is for a QLabel; the cast holds because only a Note
  // is given this name.
  auto* note =
      window->findChild<QLabel*>(QString::fromLatin1(kNoteName), Qt::FindDirectChildrenOnly);
  return note != nullptr ? static_cast<Note*>(note) : new Note(window);
}

}  // namespace

void ShowDisplayNote(TForm1& form, const QString& text, int milliseconds) {
  // Just below the bevel round the display, right-aligned with it.
  NoteOf(&form)->Show(text, milliseconds, QPoint(521, 267), false);
  if (QWidget* view = OpenGameView(form)) {
    NoteOf(view)->Show(text, milliseconds, QPoint(view->width() - 8, view->height() - 8), true);
  }
}

QWidget* DisplayNoteOf(QWidget* window) {
  return window->findChild<QLabel*>(QString::fromLatin1(kNoteName), Qt::FindDirectChildrenOnly);
}
