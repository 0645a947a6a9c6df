// The restore tests' fixture: a source tree backed up in one stored form, a restore task file
// run unattended as the program runs one, and its log.
#pragma once

#include "ToolTestSupport.h"

#include "foundation/PasswordCipher.h"
#include "tasks/ToolTasks.h"
#include "tools/RestoreTool.h"

namespace tt {

class Restore : public ToolFixture
{
protected:
    // Source files below C:\Data.
    QMap<QString, QByteArray> makeSource()
    {
        QMap<QString, QByteArray> files;
        files.insert(QStringLiteral("a.txt"), QByteArray("alpha\n").repeated(100));
        files.insert(QStringLiteral("empty.bin"), QByteArray());
        files.insert(QStringLiteral("sub/b.dat"), orvtest::readFile(QStringLiteral("/bin/true")).left(70000));
        files.insert(QStringLiteral("sub/deep/c c.txt"), QByteArray("gamma"));
        qint64 t = 1600000000;
        for (auto it = files.cbegin(); it != files.cend(); ++it) {
            QString w = QStringLiteral("C:\\Data\\") + it.key();
            w.replace(u'/', u'\\');
            write(w, it.value(), t);
            t += 3600;
        }
        return files;
    }

    // Backs the source tree up into E:\Bak in one single-file form.
    void backupTree(Form f)
    {
        const QMap<QString, QByteArray> files = treeOf(host(QStringLiteral("C:\\Data")));
        for (auto it = files.cbegin(); it != files.cend(); ++it) {
            QString rel = it.key();
            rel.replace(u'/', u'\\');
            const QString dst = QStringLiteral("E:\\Bak\\") + rel + storageExt(f);
            QDir().mkpath(QFileInfo(host(dst)).absolutePath());
            ASSERT_EQ(backupFile(f, QStringLiteral("C:\\Data\\") + rel, dst), 0u) << rel.toStdString();
        }
    }

    QString task(const TRestoreSettings &s)
    {
        const QString path = QStringLiteral("C:\\Tasks\\r.rsj");
        QDir().mkpath(host(QStringLiteral("C:\\Tasks")));
        EXPECT_TRUE(SaveRestoreTask(DefaultPasswordKeyText(), path, s));
        return path;
    }

    TRestoreSettings settings(const QString &source, const QString &dest)
    {
        TRestoreSettings s;
        InitRestoreSettings(s);
        s.Source = source;
        s.DestDir = dest;
        s.Overwrite = 0;
        s.UnCompress = 3;
        s.LogName = QStringLiteral("C:\\Logs\\restore.log");
        s.LogMode = 3;
        return s;
    }

    TToolRunResult run(const TRestoreSettings &s, TToolUi *ui = nullptr)
    {
        TToolRunOptions o;
        o.Ui = ui;
        o.LogMode = 3;
        o.Program = &ProgramContext(); // the program whose settings the fixture set
        return RunRestoreTaskFile(ToolRequest(task(s)), o);
    }

    QStringList log() { return logLines(drives, QStringLiteral("C:\\Logs\\restore.log")); }
};

} // namespace tt
