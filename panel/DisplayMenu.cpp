// The display panel's context menu (a right click on the machine's display). The window's
// tools beyond run control hang their entries here; each entry that has a shortcut is also
// added to the window itself, so the shortcut works wherever the focus is in the window.
#include "panel/DisplayMenu.h"

#include <QAction>
#include <QKeySequence>
#include <QMenu>

#include "panel/Form1.h"
#include "panel/GameView.h"
#include "panel/NoBackgroundPanel.h"
#include "panel/OpenMenu.h"
#include "panel/ScreenMenu.h"
#include "panel/SnapshotMenu.h"

void TForm1::CreateDisplayMenu() {
  displayMenu = new QMenu(this);
  nbpPanel->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(nbpPanel, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
    if (!displayMenu->isEmpty()) displayMenu->popup(nbpPanel->mapToGlobal(at));
  });
  AddScreenMenuEntries(*this);
  AddDebuggerEntry();
  AddSnapshotMenu(*this);
  AddOpenEntries(*this);
  AddGameViewEntries(*this);
}

QAction* AddDisplayMenuAction(TForm1& form, const QString& text, const QKeySequence& keys) {
  auto* action = new QAction(text, &form);
  action->setShortcut(keys);
  form.addAction(action);
  form.displayMenu->addAction(action);
  return action;
}
