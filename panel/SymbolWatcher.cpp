/*
 * Watches the symbol files and their folders, and reads the names again once changes have settled.
 * Each file event restarts a short timer; when it runs out, the files' times and sizes are
 * compared with those noted when the watch was last set. A slower timer notices when the list of
 * files itself has changed, as after another image is loaded. Both paths end by setting the watch
 * anew.
 */
#include "panel/SymbolWatcher.h"

#include <QDateTime>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QTimer>

#include "host/examine/SymbolFile.h"
#include "machine/HostPath.h"
#include "panel/DebugLog.h"
#include "panel/LabelEditor.h"

namespace {

constexpr int kSettleMilliseconds = 150;
constexpr int kImagesCheckMilliseconds = 1000;

// The files LoadSymbols reads or would read, present or not.
QStringList FilesToFollow() {
  const SymbolImages& images = SymbolImagesLoaded();
  QStringList files;
  for (const std::string& name : CurrentSymbolSources().files) {
    files.append(QString::fromStdString(HostPath(name)));
  }
  if (CurrentSymbolSources().besideImages) {
    files.append(QString::fromStdString(HostPath(OwnSymbolFile())));
    for (const std::string* image : {&images.programFileName, &images.firmwareFileName}) {
      if (!image->empty()) files.append(QString::fromStdString(HostPath(SymbolFileBeside(*image))));
    }
  }
  files.removeAll(QString());
  return files;
}

// One line per file: "x.sym|5000:120" for time 5000 and 120 bytes, "x.sym|-" when absent. Creating
// or deleting a file therefore changes the text as an edit does.
QString Signature(const QStringList& files) {
  QString signature;
  for (const QString& file : files) {
    const QFileInfo info(file);
    signature += file + QLatin1Char('|') +
                 (info.exists() ? QString::number(info.lastModified().toMSecsSinceEpoch()) +
                                      QLatin1Char(':') + QString::number(info.size())
                                : QStringLiteral("-")) +
                 QLatin1Char('\n');
  }
  return signature;
}

class SymbolWatcher : public QFileSystemWatcher {
 public:
  explicit SymbolWatcher(QObject* owner) : QFileSystemWatcher(owner) {
    settle_.setSingleShot(true);
    settle_.setInterval(kSettleMilliseconds);
    connect(&settle_, &QTimer::timeout, this, [this] { Check(); });
    // start() on a running timer begins the interval again, so Check waits for 150 ms without an
    // event.
    connect(this, &QFileSystemWatcher::fileChanged, &settle_, qOverload<>(&QTimer::start));
    connect(this, &QFileSystemWatcher::directoryChanged, &settle_, qOverload<>(&QTimer::start));
    images_.setInterval(kImagesCheckMilliseconds);
    connect(&images_, &QTimer::timeout, this, [this] {
      if (FilesToFollow() != files_) Arm();
    });
    images_.start();
    // The images' names are known once the main window has loaded them.
    QTimer::singleShot(0, this, [this] { Arm(); });
  }

 private:
  // Follows the files of the images loaded now, as they stand.
  void Arm() {
    // Qt prints a warning for an empty list, hence the tests here and before addPaths.
    if (!files().isEmpty()) removePaths(files());
    if (!directories().isEmpty()) removePaths(directories());
    files_ = FilesToFollow();
    signature_ = Signature(files_);
    QStringList paths;
    for (const QString& file : files_) {
      if (QFileInfo::exists(file)) paths.append(file);
      const QString folder = QFileInfo(file).absolutePath();
      // The folder is watched too, because a file that doesn't exist yet can't be; several files
      // in one folder add it once.
      if (!paths.contains(folder) && QFileInfo(folder).isDir()) paths.append(folder);
    }
    if (!paths.isEmpty()) addPaths(paths);
  }

  void Check() {
    const QString now = Signature(FilesToFollow());
    // Events for other files in a watched folder end here, without a reload.
    if (now == signature_ && FilesToFollow() == files_) {
      Arm();  // a file replaced by a rename is no longer watched
      return;
    }
    const SymbolLoadReport report = ReloadSymbols();
    AddDebugLogLine(QStringLiteral("A symbol file changed: names read again"));
    for (const std::string& line : report.errors) {
      AddDebugLogLine(QString::fromStdString(ShownName(line)));
    }
    for (const std::string& line : report.warnings) {
      AddDebugLogLine(QStringLiteral("warning: ") + QString::fromStdString(ShownName(line)));
    }
    // Notes the new signature, so the change just read isn't taken for another one at the next
    // event.
    Arm();
    ShowNamesChanged();
  }

  QTimer settle_;
  QTimer images_;
  QStringList files_;
  QString signature_;
};

}  // namespace

void WatchSymbolFiles(QObject* owner) {
  // Not a leak: the owner, as its QObject parent, deletes it.
  new SymbolWatcher(owner);
}
