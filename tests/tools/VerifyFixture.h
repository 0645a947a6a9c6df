// The verify tests' fixture: a source tree backed up in one stored form, a verify task file run
// unattended as the program runs one, and its log.
#pragma once

#include "ToolTestSupport.h"

#include "foundation/PasswordCipher.h"
#include "tasks/ToolTasks.h"
#include "tools/VerifyTool.h"

namespace tt {

class Verify : public ToolFixture
{
protected:
    void makeSource()
    {
        write(QStringLiteral("C:\\Data\\a.txt"), QByteArray("alpha\n").repeated(500), 1600000000);
        write(QStringLiteral("C:\\Data\\sub\\b.bin"), QByteArray(70000, '\x05'), 1600003600);
        write(QStringLiteral("C:\\Data\\sub\\empty.txt"), QByteArray(), 1600007200);
    }

    void backupTree(Form f, const QString &dest)
    {
        const QMap<QString, QByteArray> files = treeOf(host(QStringLiteral("C:\\Data")));
        for (auto it = files.cbegin(); it != files.cend(); ++it) {
            QString rel = it.key();
            rel.replace(u'/', u'\\');
            ASSERT_EQ(backupFile(f, QStringLiteral("C:\\Data\\") + rel, dest + rel + storageExt(f)), 0u);
        }
    }

    TVerifySettings settings(const QString &source, const QString &reference)
    {
        TVerifySettings s;
        InitVerifySettings(s);
        s.Source = source;
        s.DestDir = reference;
        s.Origin = reference.isEmpty();
        s.LogName = QStringLiteral("C:\\Logs\\verify.log");
        s.LogMode = 3;
        return s;
    }

    TToolRunResult run(TVerifySettings s, TToolUi *ui = nullptr)
    {
        makeDir(QStringLiteral("C:\\Tasks"));
        const QString path = QStringLiteral("C:\\Tasks\\v.vfj");
        EXPECT_TRUE(SaveVerifyTask(DefaultPasswordKeyText(), path, s));
        QFile::remove(host(s.LogName));
        TToolRunOptions o;
        o.Ui = ui;
        o.LogMode = 3;
        o.Program = &ProgramContext(); // the program whose settings the fixture set
        return RunVerifyTaskFile(ToolRequest(path), o);
    }

    QStringList log() { return logLines(drives, QStringLiteral("C:\\Logs\\verify.log")); }
};

} // namespace tt
