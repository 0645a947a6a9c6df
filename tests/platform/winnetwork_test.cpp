// Share connections: credentials from the share table, drive letters, and what a share
// without a connection allows.
#include "platform/WinAttributes.h"
#include "platform/WinError.h"
#include "platform/WinFile.h"
#include "platform/WinNetwork.h"
#include "platform/WinPath.h"
#include "platform/WinVolume.h"
#include "support/TempDrives.h"

#include <gtest/gtest.h>

using namespace win;

TEST(WinNetwork, CredentialsAreCheckedAndConnectionsKept)
{
    orvtest::TempDrives drives;
    drives.addShare(QStringLiteral("srv"), QStringLiteral("open"));
    drives.addShare(QStringLiteral("srv"), QStringLiteral("safe"), QStringLiteral("bob"), QStringLiteral("pw"));
    const QString safe = QStringLiteral("\\\\srv\\safe");

    // a share without credentials is always usable; one with them only after connecting
    EXPECT_FALSE(toHostPath(QStringLiteral("\\\\srv\\open\\x")).isEmpty());
    // Besides the empty path, the refusal sets the last error, which is read before another call
    // can change it.
    EXPECT_TRUE(toHostPath(safe + QStringLiteral("\\x")).isEmpty());
    EXPECT_EQ(lastError(), ErrorAccessDenied);

    // Rows run in order against one share table. The row that succeeds stands last, so the
    // failures before it are met while the share is still unconnected.
    struct Case
    {
        QString remote, password, user;
        quint32 flags;
        quint32 result;
    } cases[] = {
        {QStringLiteral("\\\\nobody\\safe"), QStringLiteral("pw"), QStringLiteral("bob"), 0, ErrorBadNetPath},
        {QStringLiteral("\\\\srv\\none"), QStringLiteral("pw"), QStringLiteral("bob"), 0, ErrorBadNetName},
        {safe, QStringLiteral("wrong"), QStringLiteral("bob"), 0, ErrorLogonFailure},
        {safe, QStringLiteral("pw"), QStringLiteral("eve"), 0, ErrorLogonFailure},
        {safe, QString(), QString(), ConnectInteractive | ConnectPrompt, ErrorCancelled},
        {safe, QStringLiteral("pw"), QStringLiteral("BOB"), 0, ErrorSuccess},
    };
    for (const Case &k : cases)
        EXPECT_EQ(addConnection(k.remote, k.password, k.user, {}, k.flags), k.result) << k.remote.toStdString();
    EXPECT_FALSE(toHostPath(safe + QStringLiteral("\\x")).isEmpty());
    QString user;
    EXPECT_EQ(getConnectionUser(safe, &user), ErrorSuccess);
    // The name matched "bob" regardless of case, but the connection keeps it as the caller typed
    // it.
    EXPECT_EQ(user, QStringLiteral("BOB"));

    EXPECT_EQ(cancelConnection(safe), ErrorSuccess);
    // One cancel ends the connection, and a second finds nothing to end. The path is then refused
    // again, so the credentials do not outlive the connection.
    EXPECT_EQ(cancelConnection(safe), ErrorNotConnected);
    EXPECT_TRUE(toHostPath(safe + QStringLiteral("\\x")).isEmpty());
}

TEST(WinNetwork, DriveLettersForShares)
{
    orvtest::TempDrives drives;
    drives.addShare(QStringLiteral("srv"), QStringLiteral("data"));
    drives.write(QStringLiteral("C:\\x"), "local");
    QString remote;
    EXPECT_EQ(getConnection(QStringLiteral("C:"), &remote), ErrorNotConnected);
    // C: is a local drive here, and a share cannot be put over it; the free letter Z: takes the
    // same share on the next line.
    EXPECT_EQ(addConnection(QStringLiteral("\\\\srv\\data"), {}, {}, QStringLiteral("C:")), ErrorAlreadyAssigned);
    ASSERT_EQ(addConnection(QStringLiteral("\\\\srv\\data"), {}, {}, QStringLiteral("Z:")), ErrorSuccess);
    EXPECT_EQ(getConnection(QStringLiteral("z:"), &remote), ErrorSuccess);
    EXPECT_EQ(remote, QStringLiteral("\\\\srv\\data"));
    EXPECT_EQ(getDriveType(QStringLiteral("Z:\\")), quint32(DriveRemote));
    // the letter and the share name one folder
    Handle h = createFile(QStringLiteral("Z:\\file.txt"), GenericWrite, ShareNone, CreateNew);
    ASSERT_NE(h, InvalidHandle);
    closeHandle(h);
    EXPECT_NE(getFileAttributes(QStringLiteral("\\\\srv\\data\\FILE.TXT")), quint32(InvalidFileAttributes));
    // a letter and its share are one volume; another drive is not
    EXPECT_EQ(volumeKey(QStringLiteral("\\\\?\\UNC\\srv\\data\\x")), QStringLiteral("\\\\SRV\\DATA"));
    // Moving between volumes fails instead of falling back to copy and delete.
    EXPECT_FALSE(moveFile(QStringLiteral("Z:\\file.txt"), QStringLiteral("C:\\file.txt")));
    EXPECT_EQ(lastError(), ErrorNotSameDevice);
    EXPECT_EQ(cancelConnection(QStringLiteral("Z:")), ErrorSuccess);
    EXPECT_EQ(getDriveType(QStringLiteral("Z:\\")), quint32(DriveNoRootDir));
    EXPECT_EQ(getConnection(QStringLiteral("Z:"), &remote), ErrorNotConnected);
}

// Attributes set on a link must stay with the link. They are read back together with the reparse
// flag, while the target still shows just its archive flag.
TEST(WinAttributes, LinksKeepTheirAttributesInTheFallbackStore)
{
    orvtest::TempDrives drives;
    drives.write(QStringLiteral("C:\\target.txt"), "t");
    ASSERT_TRUE(createSymbolicLink(QStringLiteral("C:\\link"), QStringLiteral("target.txt")));
    // the host refuses user extended attributes on links
    ASSERT_TRUE(setFileAttributes(QStringLiteral("C:\\link"), FileAttributeHidden | FileAttributeReadOnly));
    EXPECT_EQ(getFileAttributes(QStringLiteral("C:\\link")),
              quint32(FileAttributeReparsePoint | FileAttributeHidden | FileAttributeReadOnly));
    EXPECT_EQ(getFileAttributes(QStringLiteral("C:\\target.txt")), quint32(FileAttributeArchive));
    // Read-only on the link itself blocks its deletion, although the target is writable; setting
    // the normal attribute lifts that.
    EXPECT_FALSE(deleteFile(QStringLiteral("C:\\link")));
    EXPECT_EQ(lastError(), ErrorAccessDenied);
    ASSERT_TRUE(setFileAttributes(QStringLiteral("C:\\link"), FileAttributeNormal));
    EXPECT_TRUE(deleteFile(QStringLiteral("C:\\link")));
    // Deleting the link leaves the target and its content in place.
    EXPECT_EQ(drives.read(QStringLiteral("C:\\target.txt")), QByteArray("t"));
}
