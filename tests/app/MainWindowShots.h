// The main window's screenshot tests: a PNG of a window, the named controls whose caption is
// wider than the control, and the fixture that shows the main window in a style and a language.
#pragma once

#include "app/MainForm.h"
#include "foundation/GetText.h"
#include "support/OwnProgramContext.h"
#include "support/ShippedLanguage.h"
#include "support/TempDrives.h"
#include "support/gui/ModalDriver.h"
#include "support/gui/ShotChecks.h"
#include "ui/StyleUtils.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QLabel>
#include <QStringList>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <tuple>

namespace mainshots {

inline void save(QWidget *w, const QString &name)
{
    const QString path = orvtest::ModalDriver::screenshotDir() + QLatin1Char('/') + name + QStringLiteral(".png");
    EXPECT_TRUE(w->grab().save(path)) << path.toStdString();
}

// Visible controls whose caption is wider than the control.
inline QStringList clipped(QWidget *root)
{
    QStringList out;
    for (QWidget *w : root->findChildren<QWidget *>()) {
        if (!w->isVisible() || w->objectName().isEmpty())
            continue;
        QString text;
        int room = w->width();
        if (auto *b = qobject_cast<QAbstractButton *>(w)) {
            text = b->text().remove(QLatin1Char('&'));
            room -= qobject_cast<QCheckBox *>(w) ? 22 : 8;
            if (!b->icon().isNull() && qobject_cast<QCheckBox *>(w) == nullptr && w->height() < 40)
                room -= b->iconSize().width() + 4;
        } else if (auto *l = qobject_cast<QLabel *>(w)) {
            if (l->wordWrap() || !l->pixmap().isNull())
                continue;
            text = l->text();
            room -= 2;
        } else {
            continue;
        }
        if (text.isEmpty() || text.contains(QLatin1Char('\n')))
            continue;
        if (w->fontMetrics().horizontalAdvance(text) > room)
            out << w->objectName() + QStringLiteral(" \"") + text + QLatin1Char('"');
    }
    return out;
}

// Grabs the window while the run is under way.
class ShootingRuns : public TRunService
{
public:
    std::function<void()> during;
    TBuResult DoBackupJob(const TRunRequest &) override
    {
        if (during)
            during();
        return TBuResult::OK;
    }
};

// The main window's shots in a style ("light", "dark") and a language; tag names the pictures by
// style, language and scale.
class Fixture : public ::testing::TestWithParam<std::tuple<QString, QString>>
{
protected:
    void SetUp() override
    {
        const auto [style, lang] = GetParam();
        orvtest::useShippedLanguage(lang);
        SetDarkStyleName(DarkStyleName);
        ApplyDarkStyle(style == QLatin1String("dark"));
        tag = QStringLiteral("%1-%2-%3").arg(style, lang, orvtest::scaleTag());
    }
    void TearDown() override
    {
        orvtest::closeLeftoverWindows();
        form.reset();
        ApplyDarkStyle(false);
        UseLanguage(QString());
        SetCatalogueFolder(QString());
        own.program.TaskFolder.clear();
    }

    orvtest::TempDrives drives;
    ShootingRuns runs;
    // the program's state of the test: handed to the main window, installed for the rest
    orvtest::OwnProgramContext own;
    std::unique_ptr<TBuMainForm> form;
    QString tag;
};

} // namespace mainshots

