// The user's languages as Windows language ids (LANGID: primary language in the low 10 bits,
// sub-language above), taken from the host's locale settings.
//
// UI language: the first entry of LANGUAGE, else LC_ALL, LC_MESSAGES, LANG (the first one set).
// Default language: LC_ALL, else LC_CTYPE, else LANG. "C" and "POSIX" are English (United
// States); a language this table does not know gives 0.
#pragma once

#include <QString>
#include <QtGlobal>

namespace win {

quint16 getUserDefaultUILanguage();
quint16 getUserDefaultLangID();

// Windows primary language id of an ISO 639-1 code (0 when unknown) and the id of a host locale
// name such as "de_DE.UTF-8" (primary language, sub-language 1).
quint16 primaryLangIdOfIsoCode(const QString &isoCode);
quint16 langIdOfLocaleName(const QString &localeName);

} // namespace win
