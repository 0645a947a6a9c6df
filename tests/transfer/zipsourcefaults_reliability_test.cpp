// A source file that is there but cannot be looked at when the zip writer comes to it (an I/O
// error, no access) fails its entry with a read error and the host's own text, not as a file that
// is not there; a file gone by then is still "File not found". Added at once or through the queue
// alike, and the archive takes the other files.
#include "ZipSupport.h"

#include "platform/WinError.h"
#include "platform/WinFind.h"
#include "transfer/FileErrors.h"

#include <cerrno>
#include <cstring>
#include <optional>

using namespace zt;

namespace {

// The host folder and name of the source whose look fails, and with what.
QString g_folder;
QByteArray g_name;
int g_error = 0;

int failLook(const QString &HostFolder, const char *Name, qsizetype EntriesRead)
{
    return Name && EntriesRead == -1 && QDir::cleanPath(HostFolder) == g_folder && g_name == Name ? g_error : 0;
}

struct ZipSourceFaults : ::testing::Test
{
    void TearDown() override { win::findFault = nullptr; }
};

TEST_F(ZipSourceFaults, ASourceThatCannotBeLookedAtIsAReadErrorNotAMissingFile)
{
    orvtest::TempDrives drives;
    drives.write(QStringLiteral("C:\\src\\a.txt"), textBytes(3000));
    drives.write(QStringLiteral("C:\\src\\b.txt"), textBytes(100));
    struct Case
    {
        const char *what;
        const char *name; // the source added second
        int error;        // the errno of the look at it (0: none)
        quint32 number;   // the copy error of its entry
    };
    const Case cases[] = {
        {"look fails (I/O)", "b.txt", EIO, ceRead},
        {"look fails (access)", "b.txt", EACCES, ceRead},
        {"gone", "gone.txt", 0, ceNotFound},
    };
    g_folder = QDir::cleanPath(drives.host(QStringLiteral("C:\\src")));
    for (const Case &c : cases) {
        for (const bool queued : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (queued ? ", queued" : ""));
            g_name = c.name;
            g_error = c.error;
            win::findFault = failLook;
            const QString zipName = QStringLiteral("C:\\out\\") + (queued ? QStringLiteral("q.zip") : QStringLiteral("a.zip"));
            QDir().mkpath(drives.host(QStringLiteral("C:\\out")));
            std::optional<EZipError> failed;
            {
                TZipWrite zip(zipName, QStringLiteral("C:\\src\\"), QString(), 0, 65536);
                const QString source = QStringLiteral("C:\\src\\") + QLatin1String(c.name);
                if (queued) {
                    zip.QueueFile(QStringLiteral("C:\\src\\a.txt"), QStringLiteral("a.txt"), true,
                                  [](const QString &, int, const EZipError *) {});
                    zip.QueueFile(source, QLatin1String(c.name), true,
                                  [&](const QString &, int, const EZipError *e) {
                                      if (e)
                                          failed = *e;
                                  });
                } else {
                    zip.AddFile(QStringLiteral("C:\\src\\a.txt"), QStringLiteral("a.txt"), true);
                    try {
                        zip.AddFile(source, QLatin1String(c.name), true);
                    } catch (const EZipError &e) {
                        failed = e;
                    }
                }
                zip.WriteDirectory();
            }
            win::findFault = nullptr;
            ASSERT_TRUE(failed.has_value());
            EXPECT_EQ(CopyErrorNumber(failed->ZipError), c.number);
            if (c.error != 0) {
                EXPECT_EQ(failed->SysErrorMsg, SysErrorText(win::errorFromErrno(c.error)));
            }
            TZipRead r(zipName, QString(), 0, 65536);
            r.ReadDirectory();
            ASSERT_EQ(r.Directory().Count(), 1);
            EXPECT_EQ(r.Filename(0), QStringLiteral("a.txt"));
        }
    }
}

} // namespace
