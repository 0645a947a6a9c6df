// The rules of the FTP and mail dialogs without widgets: ports that follow the TLS mode, the
// coded certificate check, remote paths of the folder browser, the recipient list with its three
// states, the order of the checks and the result text of a test mail.
#include "tasks/FtpBrowser.h"
#include "tasks/MailDialogRules.h"
#include "transfer/zMailer.h"

#include <gtest/gtest.h>

TEST(FtpDialogRules, PortFollowsTheTlsMode)
{
    // A change to mode 3 sets 990 and a change to mode 0 sets 21, even over a typed 2121. A change
    // to mode 1 or 2 keeps whatever port is there.
    struct Case { int newMode, oldMode, port, expected; };
    const Case cases[] = {
        {3, 0, 21, 990},   // implicit
        {1, 3, 990, 990},  // explicit afterwards keeps the port
        {2, 3, 990, 990},
        {0, 3, 990, 21},   // none
        {0, 2, 2121, 21},
        {1, 0, 2121, 2121},
        {3, 3, 4990, 4990}, // unchanged mode keeps a port typed by the user
    };
    for (const Case &c : cases)
        EXPECT_EQ(FtpPortForSecureMode(c.newMode, c.oldMode, c.port), c.expected) << c.newMode << " from " << c.oldMode;
}

TEST(FtpDialogRules, CertificateCheckCode)
{
    EXPECT_EQ(FtpCertVerifyCode(false, true), 0);
    // The second flag counts only while the first is on; it then decides between 1 and 2.
    EXPECT_EQ(FtpCertVerifyCode(false, false), 0);
    EXPECT_EQ(FtpCertVerifyCode(true, true), 1);
    EXPECT_EQ(FtpCertVerifyCode(true, false), 2);
}

TEST(FtpDialogRules, ParentAndNodePaths)
{
    EXPECT_EQ(FtpParentDir(QStringLiteral("/backup/daily")), QStringLiteral("/backup"));
    EXPECT_EQ(FtpParentDir(QStringLiteral("/backup")), QStringLiteral("/"));
    // The root is its own parent, so going up repeatedly ends at "/" and never gives an empty
    // path. A name without any slash leads there too.
    EXPECT_EQ(FtpParentDir(QStringLiteral("/")), QStringLiteral("/"));
    EXPECT_EQ(FtpParentDir(QStringLiteral("backup")), QStringLiteral("/"));
    EXPECT_EQ(FtpNodePath({QStringLiteral("/")}), QStringLiteral("/"));
    // A slash is added only where the path so far does not end in one: "/" and "a" give "/a", not
    // "//a". The first part may be a whole path, as in the next check.
    EXPECT_EQ(FtpNodePath({QStringLiteral("/"), QStringLiteral("a"), QStringLiteral("b")}), QStringLiteral("/a/b"));
    EXPECT_EQ(FtpNodePath({QStringLiteral("/home/u"), QStringLiteral("a")}), QStringLiteral("/home/u/a"));
}

TEST(MailDialogRules, RecipientStatesRoundTrip)
{
    // Covers the details of the format in one text: # for greyed, * for unchecked, no prefix for
    // checked, blanks around an address and an empty item between two commas, which is dropped.
    const QList<TMailRecipient> list = ParseRecipients(QStringLiteral("a@x.org, #b@x.org,,*c@x.org ,d@x.org"));
    ASSERT_EQ(list.size(), 4);
    EXPECT_EQ(list[0], (TMailRecipient{QStringLiteral("a@x.org"), TRecipientState::Checked}));
    EXPECT_EQ(list[1], (TMailRecipient{QStringLiteral("b@x.org"), TRecipientState::Greyed}));
    EXPECT_EQ(list[2], (TMailRecipient{QStringLiteral("c@x.org"), TRecipientState::Unchecked}));
    EXPECT_EQ(list[3], (TMailRecipient{QStringLiteral("d@x.org"), TRecipientState::Checked}));
    // The prefixes are written back but the blanks and the empty item are not. The text may change
    // on the way, while addresses, states and order stay.
    EXPECT_EQ(BuildRecipients(list), QStringLiteral("a@x.org,#b@x.org,*c@x.org,d@x.org"));
    // A prefix without an address is no recipient.
    EXPECT_TRUE(ParseRecipients(QStringLiteral("#,*, ")).isEmpty());
}

TEST(MailDialogRules, ChecksInTheirOrder)
{
    // Each row expects the first thing that is missing. The first row lacks everything and still
    // reports only the server.
    struct Case { const char *server, *user; int recipients; const char *sender, *reply; TMailCheck expected; };
    const Case cases[] = {
        {"", "", 0, "", "", TMailCheck::NoServer},
        {"smtp", "", 0, "", "", TMailCheck::NoUser},
        {"smtp", "u", 0, "a@x", "", TMailCheck::NoRecipient},
        {"smtp", "u", 1, "Backup PC", "", TMailCheck::NoReplyAddress},   // a name without "@" and no reply address
        {"smtp", "u", 1, "Backup PC", "r@x", TMailCheck::Ok},
        {"smtp", "u", 1, "s@x", "", TMailCheck::Ok},
    };
    for (const Case &c : cases)
        EXPECT_EQ(CheckMailSettings(QLatin1String(c.server), QLatin1String(c.user), c.recipients,
                                    QLatin1String(c.sender), QLatin1String(c.reply)),
                  c.expected)
            << c.server << "/" << c.user << "/" << c.sender;
    EXPECT_EQ(MailCheckText(TMailCheck::NoReplyAddress), QStringLiteral("Please specify a valid reply address!"));
}

TEST(MailDialogRules, PortFollowsTheTlsMode)
{
    EXPECT_EQ(MailPortForSecureMode(TSecTransfer::Implicit, TSecTransfer::Plain, 25), 465);
    EXPECT_EQ(MailPortForSecureMode(TSecTransfer::Explicit, TSecTransfer::Implicit, 465), 25);
    // Unlike the FTP rule, a change between two modes other than Implicit also resets the port:
    // 587 becomes 25 here. Only an unchanged mode, as in the next check, keeps a typed port.
    EXPECT_EQ(MailPortForSecureMode(TSecTransfer::Required, TSecTransfer::Explicit, 587), 25);
    EXPECT_EQ(MailPortForSecureMode(TSecTransfer::Explicit, TSecTransfer::Explicit, 587), 587);
}

TEST(MailDialogRules, TestMailPreparationAndResultText)
{
    TzMailer mailer;
    mailer.AddExtraHeader(QStringLiteral("X-Old"), QStringLiteral("1"));
    // Left over from an earlier mail. PrepareTestMail has to remove it, or the test mail would
    // carry an old file.
    mailer.Attachments.AttachedFiles() << QStringLiteral("C:\\old.txt");
    TTestMail m;
    m.Server = QStringLiteral("127.0.0.1");
    m.Port = 2525;
    m.Username = QStringLiteral("u");
    m.Sender = QStringLiteral("Backup PC");
    m.ReplyTo = QStringLiteral("reply@x.org");
    m.Recipients = {QStringLiteral("a@x.org"), QStringLiteral("b@x.org")};
    m.Version = QStringLiteral("Version 6.2.3.4");
    // The time is passed in as text, which lets the subject be compared exactly.
    PrepareTestMail(mailer, m, QStringLiteral("15.12.2026 10:00:00"));
    EXPECT_EQ(mailer.Subject, QStringLiteral("Orvane: Mail delivery test on 15.12.2026 10:00:00"));
    ASSERT_EQ(mailer.Body.size(), 1);
    EXPECT_TRUE(mailer.Body[0].startsWith(QStringLiteral("This is a test mail from Orvane (Version 6.2.3.4)")))
        << mailer.Body[0].toStdString();
    // A sender without "@" is the display name of the reply address.
    EXPECT_EQ(mailer.From.Name, QStringLiteral("Backup PC"));
    EXPECT_EQ(mailer.From.Address, QStringLiteral("reply@x.org"));
    EXPECT_TRUE(mailer.Attachments.AttachedFiles().isEmpty());
    EXPECT_EQ(mailer.Recipients.Count(), 2);
    EXPECT_EQ(mailer.HeloName, QStringLiteral("Orvane"));

    // Nothing is sent in this test; the first argument states the outcome. Success lists the
    // recipients, failure names the server and port.
    EXPECT_EQ(TestMailResultText(true, mailer, m),
              QStringLiteral("Mail notifications were sent to:\r\na@x.org, b@x.org"));
    EXPECT_EQ(TestMailResultText(false, mailer, m), QStringLiteral("Error during mail delivery (SMTP: 127.0.0.1:2525)"));
}
