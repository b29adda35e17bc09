#include "panel/KeptPerProgram.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <map>

#include "host/debug/DebugPoints.h"
#include "host/debug/PointText.h"
#include "machine/HostPath.h"

namespace {

std::map<QString, KeptPart>& Parts() {
  static std::map<QString, KeptPart> parts;
  return parts;
}

QString& CurrentKey() {
  static QString key;
  return key;
}

QSettings Settings() {
  return QSettings(QStringLiteral("Quorb"), QStringLiteral("quorb"));
}

// Each program's parts under a group named from its key (a key holds slashes, which the
// settings read as groups), with the key itself beside them to be read by a person.
QString GroupOf(const QString& key) {
  const QByteArray hash = QCryptographicHash::hash(key.toUtf8(), QCryptographicHash::Sha1);
  return QStringLiteral("programs/") + QString::fromLatin1(hash.toHex().left(16));
}

void Save(const QString& key) {
  if (key.isEmpty()) return;
  QSettings settings = Settings();
  settings.beginGroup(GroupOf(key));
  settings.setValue(QStringLiteral("images"), key);
  for (const auto& [name, part] : Parts()) settings.setValue(name, part.save());
}

// Coming from another program, a part with nothing kept starts as a new program's: the
// points of the one left are of no use here.
void Restore(const QString& key, bool fromAnother) {
  QSettings settings = Settings();
  settings.beginGroup(GroupOf(key));
  for (const auto& [name, part] : Parts()) {
    const QVariant kept = settings.value(name);
    if (kept.isValid()) {
      part.restore(kept);
    } else if (fromAnother) {
      part.clear();
    }
  }
}

}  // namespace

void KeepPerProgram(const QString& name, KeptPart part) {
  Parts()[name] = std::move(part);
}

void StopKeeping(const QString& name) {
  Parts().erase(name);
}

// The names as the host opens them (a backslash is a folder separator), made absolute and
// clean: .\rom.bin and rom.bin are the same image.
QString ProgramKey(const std::string& rom, const std::string& program) {
  auto path = [](const std::string& name) {
    return QDir::cleanPath(QFileInfo(QString::fromStdString(HostPath(name))).absoluteFilePath());
  };
  return path(rom) + QLatin1Char('\n') + path(program);
}

void ProgramImagesLoaded(const QString& key) {
  if (key == CurrentKey()) return;
  const bool fromAnother = !CurrentKey().isEmpty();
  Save(CurrentKey());
  CurrentKey() = key;
  Restore(key, fromAnother);
}

void LeaveProgram() {
  Save(CurrentKey());
  CurrentKey().clear();
}

void ForgetProgram() {
  if (!CurrentKey().isEmpty()) Settings().remove(GroupOf(CurrentKey()));
  for (const auto& [name, part] : Parts()) part.clear();
}

QVariant KeptForProgram(const QString& name) {
  if (CurrentKey().isEmpty()) return {};
  QSettings settings = Settings();
  settings.beginGroup(GroupOf(CurrentKey()));
  return settings.value(name);
}

QVariant SavePoints() {
  QVariantList points;
  for (const DebugPoint& point : Points()) {
    QVariantMap kept;
    kept[QStringLiteral("kind")] = static_cast<int>(point.kind);
    kept[QStringLiteral("first")] = point.first;
    kept[QStringLiteral("last")] = point.last;
    kept[QStringLiteral("enabled")] = point.enabled;
    kept[QStringLiteral("condition")] = QString::fromStdString(point.condition);
    kept[QStringLiteral("hitCount")] = point.hitCount;
    kept[QStringLiteral("message")] = QString::fromStdString(point.message);
    points.append(kept);
  }
  return points;
}

// A point whose condition or message no longer reads (a name gone from the symbols) comes
// back without it rather than not at all.
void RestorePoints(const QVariant& kept) {
  ClearPoints();
  for (const QVariant& value : kept.toList()) {
    const QVariantMap point = value.toMap();
    PointSpec given;
    given.kind = static_cast<PointKind>(point.value(QStringLiteral("kind")).toInt());
    given.first = point.value(QStringLiteral("first")).toInt();
    given.last = point.value(QStringLiteral("last")).toInt();
    const int id = AddPoint(given);
    const std::string condition = point.value(QStringLiteral("condition")).toString().toStdString();
    const std::string message = point.value(QStringLiteral("message")).toString().toStdString();
    if (!condition.empty()) SetPointCondition(id, condition);
    if (!message.empty()) SetPointMessage(id, message);
    const long long hitCount = point.value(QStringLiteral("hitCount")).toLongLong();
    if (hitCount > 0) SetPointHitCount(id, hitCount);
    EnablePoint(id, point.value(QStringLiteral("enabled"), true).toBool());
  }
}
