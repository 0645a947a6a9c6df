// The fixture of screenshot tests taken in a style and a language given as the test's parameter
// ("light" or "dark", "en" or "de"): the build's catalogues, the style and the language for the
// test, all put back after it (with any window the test left open).
#pragma once

#include "foundation/GetText.h"
#include "ui/StyleUtils.h"

#include "support/ShippedLanguage.h"
#include "support/gui/ModalDriver.h"

#include <QString>

#include <gtest/gtest.h>

#include <tuple>

#include "OrvTestPaths.h"

namespace orvtest {

class StyleLanguageShots : public ::testing::TestWithParam<std::tuple<const char *, const char *>>
{
protected:
    void SetUp() override
    {
        const auto [style, lang] = GetParam();
        orvtest::useShippedLanguage(QLatin1String(lang));
        SetDarkStyleName(DarkStyleName);
        ApplyDarkStyle(QLatin1String(style) == QLatin1String("dark"));
    }
    void TearDown() override
    {
        closeLeftoverWindows();
        ApplyDarkStyle(false);
        UseLanguage(QString());
        SetCatalogueFolder(QString());
    }
    // "dark-de": the part of the screenshot names that tells the style and the language.
    QString tag() const
    {
        const auto [style, lang] = GetParam();
        return QLatin1String(style) + QLatin1Char('-') + QLatin1String(lang);
    }
};

} // namespace orvtest
