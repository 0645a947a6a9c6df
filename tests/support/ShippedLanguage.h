// Windows of tests in the program's language: the catalogues the build ships below bin/locale,
// with the text domains of the libraries added as the program adds them at its start.
#pragma once

#include "foundation/GetText.h"
#include "foundation/LangUtils.h"

#include <QString>

#include "OrvTestPaths.h"

namespace orvtest {

inline void useShippedLanguage(const QString &lang)
{
    SetCatalogueFolder(QStringLiteral(ORV_BINARY_DIR "/bin"));
    for (const char *domain : {FormKitTextDomain, NetLibTextDomain, UnitsTextDomain})
        AddDomainForResourceString(QLatin1String(domain));
    UseLanguage(lang);
}

} // namespace orvtest
