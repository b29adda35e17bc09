#include "panel/WindowFonts.h"

#include <QFont>
#include <QStringList>

void UseMetricCompatibleFonts() {
  const struct {
    const char* family;
    const char* equals[2];
  } substitutions[] = {
      {"MS Sans Serif", {"Liberation Sans", "Arimo"}},
      {"Courier New", {"Liberation Mono", "Cousine"}},
  };
  for (const auto& s : substitutions) {
    const QString family = QString::fromLatin1(s.family);
    const QStringList present = QFont::substitutes(family);
    for (const char* equal : s.equals) {
      const QString name = QString::fromLatin1(equal);
      // Names are appended, so the table's order is the order of preference: Liberation Sans
      // before Arimo.
      if (!present.contains(name)) QFont::insertSubstitution(family, name);
    }
  }
}
