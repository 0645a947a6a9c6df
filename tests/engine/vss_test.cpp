/*
 * Drives the shadow copy code against an in-memory service in place of the operating system's, and
 * checks the calls it makes, the log it writes and the errors it throws. The fixture installs a
 * table of replacement functions that hand out one shared fake service; a test sets failures on
 * that service, runs a thread or a TVolumeShadowCopy, then reads the recorded calls and the log
 * file. The recorded calls add up across runs until a test clears them. The tests outside the
 * fixture use the system's own functions, or call the component selection and the error texts
 * directly.
 */
#include "support/VssFakes.h"

#include "engine/VolumeShadowCopy.h"
#include "engine/VssThread.h"
#include "platform/WinPath.h"

#include "support/TestSupport.h"

#include <QFile>

#include <gtest/gtest.h>

namespace {

using namespace vss;
using namespace vssfake;

// A provider with three writers: System (a component on C:), Data (a component on D:) and
// Empty (no components); volumes C: and D: with one mount path each (C: also mounted deeper).
class Vss : public ::testing::Test
{
protected:
    // The functions installed here capture the fixture, so the table has to be complete before
    // SetVssFunctions and has to be withdrawn again in TearDown.
    void SetUp() override
    {
        service = std::make_shared<FakeService>();
        auto system = std::make_shared<FakeWriter>(QStringLiteral("System"), QStringLiteral("{i-sys}"));
        // Only this component lies wholly on C:, the volume run() asks for. Data needs D: and
        // Empty has no components, so each of the three writers takes a different path through the
        // selection.
        system->add(QString(), QStringLiteral("Sys"), true, {QStringLiteral("C:\\Windows")});
        auto data = std::make_shared<FakeWriter>(QStringLiteral("Data"), QStringLiteral("{i-data}"));
        data->add(QStringLiteral("Db"), QStringLiteral("Main"), true, {QStringLiteral("D:\\Db")});
        auto empty = std::make_shared<FakeWriter>(QStringLiteral("Empty"), QStringLiteral("{i-empty}"));
        service->writers = {system, data, empty};

        // Each request gets the same service object. That lets a test set a failure before a run
        // and read the calls after it, but state also carries over from one run to the next.
        fns.CreateVssBackupComponentsInternal = [this](IVssBackupComponentsPtr &c) {
            c = service;
            return S_OK;
        };
        fns.VssFreeSnapshotPropertiesInternal = [this](TVssSnapshotProp &) { ++freed; };
        // Reads the member at call time, so a test can change the security result after SetUp has
        // run.
        fns.CoInitializeSecurity = [this] { return security; };
        fns.CoInitialize = [] { return S_OK; };
        fns.CoUninitialize = [this] { ++uninitialized; };
        // The mount path is the first three characters: "C:\data\x.txt" gives "C:\".
        fns.GetVolumePathName = [](const QString &p, QString &m) {
            m = p.left(3);
            return true;
        };
        // A path on neither C: nor D: gets an empty volume name.
        fns.GetVolumeGuidPath = [](const QString &m) {
            return m.startsWith(u'C', Qt::CaseInsensitive) ? VolC : m.startsWith(u'D', Qt::CaseInsensitive) ? VolD : QString();
        };
        // The deeper mount path of C: comes first on purpose: the log is expected to show [C:\],
        // so taking simply the first entry would fail the creation test.
        fns.GetVolumePathNamesForVolumeName = [](const QString &v, QStringList &paths) {
            if (v == VolC)
                paths = {QStringLiteral("C:\\mnt\\c\\"), QStringLiteral("C:\\")};
            else if (v == VolD)
                paths = {QStringLiteral("D:\\")};
            else
                return false;
            return true;
        };
        SetVssFunctions(&fns);
        log = dir.file(QStringLiteral("OrvVss.log"));
    }
    // Withdraws the table before the fixture's members go, since its functions refer to them.
    void TearDown() override { SetVssFunctions(nullptr); }

    // Reads the whole file anew on each call, so the text includes what earlier runs in the same
    // test have logged.
    QString logText() const { return QString::fromUtf8(orvtest::readFile(log)); }

    std::unique_ptr<TVssThread> run(bool writeLog = true)
    {
        auto t = CreateVssThread(QStringLiteral("C:\\"), true);
        // The log lives in a temporary folder of the host, while the thread takes Windows paths,
        // hence the conversion.
        t->SetLogFileName(win::fromHostPath(log));
        t->SetWriteLog(writeLog);
        t->SetShowStatus([this](const QString &s) { status << s; });
        t->Start();
        // Polling first checks that the thread reports its own termination; a thread that never
        // did would hang here. The wait after it makes sure the thread has really finished before
        // results are read.
        while (!t->IsTerminated())
            QThread::msleep(1);
        t->wait();
        return t;
    }

    orvtest::TempDir dir;
    QString log;
    // Kept here as well as handed out, so that failures can be set and calls read from the test's
    // side.
    std::shared_ptr<FakeService> service;
    TVssFunctions fns;
    VssHResult security = S_OK;
    // Counts the snapshot property records given back; tests use it to check that they are
    // released, also when a call fails.
    int freed = 0;
    int uninitialized = 0;
    QStringList status;
};

} // namespace

TEST_F(Vss, CreationSequenceAndRelease)
{
    {
        // The inner block bounds the thread's life: the check after it needs the thread to be
        // freed.
        auto t = run();
        ASSERT_TRUE(t->Success()) << logText().toStdString();
        EXPECT_EQ(t->ShadowDeviceName(), Device);
        EXPECT_EQ(service->backupType, int(VSS_BT_COPY));
        EXPECT_TRUE(service->selectComponents);
        // The order is the point of this check. The writers' status is gathered twice, once after
        // the preparation and once after the snapshot, and the writer's component is added before
        // the snapshot set is started.
        EXPECT_EQ(service->calls,
                  (QStringList{"InitializeForBackup", "SetBackupState", "GatherWriterMetadata",
                               "AddComponent {i-sys} \\Sys", "StartSnapshotSet", "AddToSnapshotSet " + VolC,
                               "PrepareForBackup", "GatherWriterStatus", "DoSnapshotSet", "GatherWriterStatus", "Query",
                               "GetSnapshotProperties {snap-1}"}));

        const QString text = logText();
        for (const QString &line : {
                 QStringLiteral("Starting snapshot creation for \"C:\\\""),
                 QStringLiteral("Initializing IVssBackupComponents Interface ..."),
                 QStringLiteral("- Excluding writer \"Empty\" since it has no selected components for restore."),
                 QStringLiteral("    Component \"\\Db\\Main\" from writer \"Data\" is excluded from backup (it requires "
                                "\"D:\\\" in the shadow set)"),
                 QStringLiteral("- The writer \"Data\" is now entirely excluded from the backup:"),
                 QStringLiteral("Discover excluded writes ..."),
                 QStringLiteral("  - Add component \\Sys"),
                 QStringLiteral("Creating shadow set {{5e7-0000}} ..."),
                 QStringLiteral("- Adding volume ") + VolC + QStringLiteral(" [C:\\] to the shadow set..."),
                 QStringLiteral("Shadow copy set successfully created"),
                 QStringLiteral("Querying all shadow copies with the SnapshotSetID {5e7-0000} ...\r\n"),
                 QStringLiteral("* SNAPSHOT ID = {snap-1} ..."),
                 QStringLiteral("   - Not Exposed"),
                 QStringLiteral("   - Attributes:  Auto_Release Persistent Client_accessible"),
             })
            EXPECT_TRUE(text.contains(line)) << line.toStdString();
        // The log must speak of this run's own copy only, not of a copy with another ID.
        EXPECT_FALSE(text.contains(QStringLiteral("{old}")));
        EXPECT_TRUE(status.contains(QStringLiteral("Discover excluded writers ...")));
        EXPECT_GE(freed, 2);

        // the owner saves the document and, after the backup, completes it
        const QString doc = dir.file(QStringLiteral("VssBackupDoc.xml"));
        t->SaveBackupComponentsDocument(win::fromHostPath(doc));
        const QByteArray bytes = orvtest::readFile(doc);
        // Eight characters in UTF-16, low byte first and without a byte order mark, make 16 bytes.
        // The length is given explicitly because the text would otherwise end at its first zero
        // byte.
        EXPECT_EQ(bytes, QByteArray("<\0D\0o\0c\0 \0\xe4\0/\0>\0", 16));
        // Cleared so that the next comparison covers the completion alone.
        service->calls.clear();
        t->DeleteShadowCopy();
        // Only the component that was added during the creation is reported as successful; the
        // excluded Data writer does not appear.
        EXPECT_EQ(service->calls, (QStringList{"SetBackupSucceeded {i-sys} Sys 1", "BackupComplete", "GatherWriterStatus"}));
        EXPECT_TRUE(logText().contains(QStringLiteral("- Mark all writers as successfully backed up ... ")));
        EXPECT_TRUE(logText().contains(QStringLiteral("\r\nCompleting the backup ...")));
    }
    EXPECT_EQ(uninitialized, 1); // freeing the thread releases the requester
}

// A failed writer stops the creation only if one of its components was selected. The same failure
// state is set first on the excluded writer Data, then on the selected writer System.
TEST_F(Vss, FailedWriterEndsTheCreation)
{
    // a failed writer that was excluded does not count
    service->failedStates.insert(QStringLiteral("Data"), VSS_WS_FAILED_AT_PREPARE_BACKUP);
    EXPECT_TRUE(run()->Success());

    // Both runs share one service, so what the first run left in it is reset before the second.
    service->prepared = false;
    service->calls.clear();
    service->failedStates.insert(QStringLiteral("System"), VSS_WS_FAILED_AT_PREPARE_BACKUP);
    // A new run appends to an existing log, so the first run's lines are removed to keep the text
    // to this run.
    QFile::remove(log);
    auto t = run();
    EXPECT_FALSE(t->Success());
    EXPECT_TRUE(t->ShadowDeviceName().isEmpty());
    // The failed state is found in the status gathered after the preparation, so the snapshot
    // itself must never be requested.
    EXPECT_FALSE(service->calls.contains(QStringLiteral("DoSnapshotSet")));
    const QString text = logText();
    // The instance ID "{i-sys}" already has braces and the message adds its own pair, which gives
    // the doubled ones.
    EXPECT_TRUE(text.contains(QStringLiteral("ERROR : Selected writer \"System\" is in failed state!\r\nStatus: 7 "
                                             "(Writer state : failed at prepare backup)\r\nWriter Failure code : "
                                             "$800423F2\r\nWriter ID : {writer-System}\r\nInstance ID : {{i-sys}}")))
        << text.toStdString();
}

TEST_F(Vss, FailedCallIsLoggedByNameAndEndsTheThread)
{
    // The service fails the call recorded under this name with the code below; the log must then
    // name the method and the call that failed.
    service->failCall = QStringLiteral("StartSnapshotSet");
    service->failCode = VssHResult(0x80042316);
    auto t = run();
    EXPECT_FALSE(t->Success());
    const QString text = logText();
    EXPECT_TRUE(text.contains(QStringLiteral(
        "ERROR : COM call \"TVolumeShadowCopy.CreateSnapshotSet:VssBackupComponents.StartSnapshotSet\" failed.\r\n"
        "- Returned HRESULT = $80042316\r\n- Error text: VSS: Another shadow copy creation is already in progress\r\n"
        "ERROR : TVolumeShadowCopy.CreateSnapshotSet:VssBackupComponents.StartSnapshotSet (VSS: Another shadow copy "
        "creation is already in progress)")))
        << text.toStdString();

    // a failure status of an asynchronous call counts like a failed call
    service->failCall.clear();
    // Here the call itself is accepted and the failure shows only in the status of the
    // asynchronous operation.
    service->asyncStatus = VssHResult(0x8004231F);
    EXPECT_FALSE(run()->Success());
    EXPECT_TRUE(logText().contains(QStringLiteral("- Error text: VSS: Insufficient storage available")));
}

// The log file and the status callback are independent outputs: switching off the first must not
// silence the second.
TEST_F(Vss, LogFileAndStatusOutput)
{
    // logging off: nothing is written, the status texts still arrive
    auto t = run(false);
    EXPECT_TRUE(t->Success());
    EXPECT_FALSE(QFile::exists(log));
    EXPECT_TRUE(status.contains(QStringLiteral("Creating the shadow copy ...")));

    // an existing log gets an empty line before the new lines
    QFile f(log);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("old run\r\n");
    f.close();
    run();
    // The old line ends with its own line break, the second one is the separating empty line, and
    // the old content is kept.
    EXPECT_TRUE(logText().startsWith(QStringLiteral("old run\r\n\r\nStarting snapshot creation")));
}

// RPC_E_TOO_LATE means that the process has already set its COM security. The second argument of
// CreateVssThread decides whether that is accepted, and the refusal comes from the creation,
// before any thread is started.
TEST_F(Vss, SecurityTooLateIsAcceptedOnlyWhenAsked)
{
    security = RPC_E_TOO_LATE;
    EXPECT_NE(CreateVssThread(QStringLiteral("C:\\"), true), nullptr);
    try {
        CreateVssThread(QStringLiteral("C:\\"), false);
        // Reached only if nothing was thrown; without it a missing error would pass unnoticed.
        FAIL() << "no error";
    } catch (const EOleError &e) {
        EXPECT_EQ(e.Code, RPC_E_TOO_LATE);
        EXPECT_EQ(e.Message(), QStringLiteral("ERROR : COM call \"CoInitializeSecurity\" failed. (Security must be "
                                              "initialized before any interfaces are marshalled or unmarshalled. It "
                                              "cannot be changed once initialized.)"));
    }
}

TEST_F(Vss, ShadowCopiesOfTheSystemListedAndDeleted)
{
    // Used directly, without a thread, so the test itself has to call Initialize before the other
    // operations.
    TVolumeShadowCopy vsc;
    vsc.SetLogFileName(win::fromHostPath(log));
    vsc.SetWriteLog(true);
    vsc.Initialize(0);
    // Leaves only the copies listed below in the query's answer.
    service->withOwnCopy = false;
    // The last number orders the copies by age, smaller being older. The D: copy with 50 is the
    // oldest of all, so a choice that ignored the volume would pick it instead of {c-old} with
    // 100.
    service->others = {FakeService::snapshot(QStringLiteral("{c-new}"), QStringLiteral("{set-a}"), VolC, 200),
                       FakeService::snapshot(QStringLiteral("{c-old}"), QStringLiteral("{set-b}"), VolC, 100),
                       FakeService::snapshot(QStringLiteral("{d-1}"), QStringLiteral("{set-b}"), VolD, 50)};
    service->calls.clear();

    // the oldest copy of the path's volume, not the older one of another volume
    vsc.DeleteOldestSnapshot(QStringLiteral("C:\\data\\x.txt"));
    // The first number after the ID is the kind of object: 3 for a single copy here, 2 for a whole
    // set below.
    EXPECT_EQ(service->calls, (QStringList{"Query", "DeleteSnapshots {c-old} 3 1"}));
    vsc.DeleteSnapshotSet(QStringLiteral("{set-b}"));
    EXPECT_EQ(service->calls.last(), QStringLiteral("DeleteSnapshots {set-b} 2 1"));
    // Deleting {set-b} took the D: copy with it, so only {c-new} remains.
    ASSERT_EQ(service->others.size(), 1);
    service->calls.clear();
    vsc.DeleteOldestSnapshot(QStringLiteral("D:\\x"));
    // With no copy left on D:, the query is made but nothing is deleted, although C: still has
    // one.
    EXPECT_EQ(service->calls, QStringList{"Query"});

    vsc.GetSnapshotProperties(QStringLiteral("{snap-1}"));
    vsc.ListWriterStatus();

    // a copy that cannot be deleted ends the deletion of all, by name
    service->failCall = QStringLiteral("DeleteSnapshots {c-new} 3 1");
    service->failCode = VSS_E_OBJECT_NOT_FOUND;
    const int freedBefore = freed;
    EXPECT_THROW(vsc.DeleteAllSnapshots(), EOleError);
    // The record of the copy whose deletion failed must still be released, exactly once, although
    // the error leaves the method by an exception.
    EXPECT_EQ(freed, freedBefore + 1);

    const QString text = logText();
    for (const QString &line : {
             QStringLiteral("- Deleting shadow copy \"{c-old}\" ..."),
             QStringLiteral("- Deleting shadow copy set \"{set-b}\" ..."),
             QStringLiteral("\r\nThere are no shadow copies on the system\r\n"),
             QStringLiteral("- Properties of shadow copy \"{snap-1}\" ...\r\n* SNAPSHOT ID = {snap-1} ..."),
             QStringLiteral("Listing writer status ..."),
             QStringLiteral("- Number of writers that responded: 3"),
             QStringLiteral("* WRITER \"Data\"\r\n   - Status: 1 (Writer state : stable)\r\n   - Writer Failure code: $00000000\r\n"
                            "   - Writer ID: {writer-Data}\r\n   - Instance ID: {{i-data}}\r\n"),
             QStringLiteral("- Deleting shadow copy \"{c-new}\" on ") + VolC + QStringLiteral(" from provider \"\" [$00000000] ..."),
             QStringLiteral("Error while deleting shadow copies ...\r\n- Last shadow copy that could not be deleted: \"{c-new}\""),
             QStringLiteral("ERROR : COM call \"TVolumeShadowCopy.DeleteAllSnapshots:VssBackupComponents.DeleteSnapshots\" failed."),
         })
        EXPECT_TRUE(text.contains(line)) << line.toStdString() << "\r\n" << text.toStdString();
}

TEST_F(Vss, WriterMetadataListedAndCommandsRun)
{
    TVolumeShadowCopy vsc;
    vsc.SetLogFileName(win::fromHostPath(log));
    vsc.SetWriteLog(true);
    // The writer list starts empty here, which is what makes the listing below gather the metadata
    // by itself.
    vsc.Initialize(0);
    // no writer known yet: gathered first, then each one printed with its components
    vsc.ListWriterMetadata();
    EXPECT_EQ(vsc.WriterList.size(), 3u);
    // a command that runs and one that cannot start
    orvtest::TempDir work;
    const QString flag = work.file(QStringLiteral("ran"));
    // Starts a real shell on the host. The outer double quotes keep the script together as one
    // argument, the single quotes protect the path inside it.
    vsc.ExecuteCommand(QStringLiteral("/bin/sh"), QStringLiteral("-c \"echo x > '%1'\"").arg(flag));
    // Checked straight after the call, so ExecuteCommand has to wait for the command's end.
    EXPECT_TRUE(QFile::exists(flag));
    EXPECT_THROW(vsc.ExecuteCommand(work.file(QStringLiteral("missing")), QString()), EOleError);

    const QString text = logText();
    for (const QString &line : {
             QStringLiteral("Listing writer metadata ...\r\n* WRITER \"System\"\r\n"),
             QStringLiteral("    - WriterId   = {writer-System}\r\n    - InstanceId = {i-sys}\r\n"
                            "    - Supports restore events = TRUE\r\n    - Writer restore conditions = Always\r\n"
                            "    - Restore method = Restore if not there\r\n"
                            "    - Requires reboot after restore = FALSE\r\n    - Excluded files:\r\n"
                            "    - Component \"\\Sys\"\r\n       - Name: Sys\r\n"),
             QStringLiteral("       - Type: FileGroup\r\n       - Is Selectable: TRUE\r\n       - Is top level: TRUE\r\n"),
             QStringLiteral("       - File List: Path = D:\\Db, Filespec = *, Recursive = TRUE\r\n"),
             QStringLiteral("       - Affected volumes by this component:\r\n         - ") + VolD + QStringLiteral(" [D:\\]"),
             QStringLiteral("* WRITER \"Empty\""),
             QStringLiteral("- Executing command \"/bin/sh -c"),
             QStringLiteral("- Command completed."),
             QStringLiteral("ERROR : Win32 call \"CreateProcess\" failed.\r\n - GetLastError = 2\r\n - Error text: "),
         })
        EXPECT_TRUE(text.contains(line)) << line.toStdString() << "\r\n" << text.toStdString();
}

TEST_F(Vss, RestoreComponentsFromTheDocumentAndExplicitChecks)
{
    TVolumeShadowCopy vsc;
    vsc.Initialize(0);
    vsc.ListWriterMetadata();
    // The list keeps the service's order: 0 is System, 1 is Data, 2 is Empty. The indexes used
    // further down rest on that.
    TVssWriter &data = *vsc.WriterList[1];
    ASSERT_EQ(data.WriterName, QStringLiteral("Data"));

    // the document names the known component (any case) and one the writer no longer reports
    FakeWriterComponents doc(QStringLiteral("{writer-Data}"));
    // "db" and "MAIN" match the known \Db\Main without regard to case, so no second entry appears
    // for it. "Old" below the path Db\Main is unknown to the writer and is added as a new
    // component.
    doc.components = {std::make_shared<FakeDocComponent>(QStringLiteral("db"), QStringLiteral("MAIN")),
                      std::make_shared<FakeDocComponent>(QStringLiteral("Db\\Main"), QStringLiteral("Old"))};
    data.InitializeComponentsForRestore(doc);
    ASSERT_EQ(data.Components.size(), 2u);
    EXPECT_TRUE(data.Components[0]->IsExplicitlyIncluded);
    EXPECT_EQ(data.Components[0]->CompType, VSS_CT_FILEGROUP); // the writer's own description stays
    EXPECT_EQ(data.Components[1]->FullPath, QStringLiteral("\\Db\\Main\\Old"));
    // An added component has no description from the writer, so its type comes from the document.
    EXPECT_EQ(data.Components[1]->CompType, VSS_CT_DATABASE);
    EXPECT_TRUE(data.Components[1]->IsExplicitlyIncluded);
    EXPECT_TRUE(data.Components[0]->IsTopLevel);
    // \Db\Main is an ancestor of \Db\Main\Old, so the added component cannot be top-level.
    EXPECT_FALSE(data.Components[1]->IsTopLevel);
    // another writer's part, and a failing call by name
    FakeWriterComponents other(QStringLiteral("{writer-System}"));
    // The writer ID in the document's part must be the writer's own; a part of System is refused
    // by Data.
    EXPECT_THROW(data.InitializeComponentsForRestore(other), EVssError);
    // Makes reading the component at index 0 fail, so the error has to name that call.
    doc.failAt = 0;
    try {
        data.InitializeComponentsForRestore(doc);
        ADD_FAILURE() << "no error";
    } catch (const EOleError &e) {
        EXPECT_TRUE(e.Message().startsWith(QStringLiteral("TVssWriter.InitializeComponentsForRestore:pWriterComponents.GetComponent")))
            << e.Message().toStdString();
    }

    // explicit checks: writer there and included; component there and includable
    QStringList lines;
    const TOutputString out = [&](const QString &l) { lines << l; };
    // Separates the two ways to fail: "Empty" exists but is excluded, "Nobody" does not exist at
    // all.
    vsc.WriterList[2]->IsExcluded = true;
    struct Case
    {
        QString item;
        bool ok;
    } cases[] = {
        {QStringLiteral("system"), true},
        {QStringLiteral("Empty"), false},
        {QStringLiteral("Nobody"), false},
        {QStringLiteral("System:\\Sys"), true},
        {QStringLiteral("System:Sys"), true},
        {QStringLiteral("System:\\Other"), false},
        {QStringLiteral("Nobody:\\Sys"), false},
    };
    // A colon in the item marks a component as "writer:path"; without one the item names a writer.
    // The path is accepted with or without its leading backslash.
    for (const Case &c : cases) {
        lines.clear();
        bool ok = true;
        try {
            if (c.item.contains(u':'))
                VerifyExplicitComponent(vsc.WriterList, c.item, out);
            else
                VerifyExplicitWriter(vsc.WriterList, c.item, out);
        } catch (const EVssError &) {
            ok = false;
        }
        EXPECT_EQ(ok, c.ok) << c.item.toStdString();
        // A refused item gives exactly one line besides the exception, an accepted one gives none.
        EXPECT_EQ(lines.size(), c.ok ? 0 : 1) << c.item.toStdString();
        if (!c.ok && !lines.isEmpty()) {
            EXPECT_TRUE(lines[0].startsWith(QStringLiteral("ERROR : "))) << lines[0].toStdString();
        }
    }
    // an excluded component cannot be named
    vsc.WriterList[0]->Components[0]->IsExcluded = true;
    EXPECT_THROW(VerifyExplicitComponent(vsc.WriterList, QStringLiteral("System:\\Sys"), out), EVssError);
}

TEST(VssSystem, NoServiceOnThisHost)
{
    // With no replacement table, the calls go to the system's functions, which on this host have
    // no shadow copy service.
    SetVssFunctions(nullptr);
    EXPECT_FALSE(IsVssAvailable());
    IVssBackupComponentsPtr c;
    EXPECT_EQ(CreateVssBackupComponents(c), E_UNEXPECTED);
    EXPECT_EQ(c, nullptr);
    QString s;
    EXPECT_FALSE(ClusterIsPathOnSharedVolume(QStringLiteral("C:\\")));
    EXPECT_FALSE(ClusterGetVolumePathName(QStringLiteral("C:\\"), s));
    EXPECT_FALSE(ClusterGetVolumeNameForVolumeMountPoint(QStringLiteral("C:\\"), s));

    // a run asking for a shadow copy gets a thread that fails with the "not initialized" line
    orvtest::TempDir dir;
    // Creating the thread succeeds even here; the missing service shows only when it runs, as an
    // unsuccessful end with a line in the log.
    auto t = CreateVssThread(QStringLiteral("C:\\"), true);
    t->SetLogFileName(win::fromHostPath(dir.file(QStringLiteral("OrvVss.log"))));
    t->SetWriteLog(true);
    t->Start();
    t->wait();
    EXPECT_TRUE(t->IsTerminated());
    EXPECT_FALSE(t->Success());
    EXPECT_TRUE(QString::fromUtf8(orvtest::readFile(dir.file(QStringLiteral("OrvVss.log"))))
                    .contains(QStringLiteral("ERROR : Volume Shadow Copy could not be initialized on this system!")));
}

TEST(VssSystem, ClusterEntryPointsReportFalseOneByOne)
{
    // Starts from the system's table and replaces one entry, to show that a present function works
    // while its absent neighbours still report false.
    TVssFunctions f = SystemVssFunctions();
    f.ClusterIsPathOnSharedVolume = [](const QString &) { return true; };
    SetVssFunctions(&f);
    QString s;
    EXPECT_TRUE(ClusterIsPathOnSharedVolume(QStringLiteral("C:\\")));
    EXPECT_FALSE(ClusterGetVolumePathName(QStringLiteral("C:\\"), s));
    // The table is a local of this test and must not stay installed after it. The checks above do
    // not end the test when they fail, so this line is reached.
    SetVssFunctions(nullptr);
}

TEST(VssSelection, ComponentEdgeCases)
{
    // The component's name is the part after the last backslash: "\A\B" gives "B".
    auto make = [](const QString &full, bool selectable, const QString &volume) {
        auto c = std::make_unique<TVssComponent>();
        c->FullPath = full;
        c->CompName = full.mid(full.lastIndexOf(u'\\') + 1);
        c->IsSelectable = selectable;
        c->AffectedVolumes = {volume};
        return c;
    };
    FakeService service;
    // Puts the components under one writer, selects with only C: in the shadow set and returns the
    // calls made. The components are moved in, since each has a single owner.
    auto select = [&](std::vector<std::unique_ptr<TVssComponent>> comps) {
        TVssWriterList writers;
        auto w = std::make_unique<TVssWriter>();
        w->WriterName = QStringLiteral("W");
        w->InstanceId = QStringLiteral("{w}");
        w->Components = std::move(comps);
        for (auto &c : w->Components) {
            // Top-level is worked out here, because the hand-made components come without it: a
            // component keeps the mark unless another one of the writer is its ancestor.
            c->IsTopLevel = true;
            for (auto &o : w->Components)
                if (o != c && IsAncestorOf(*o, *c))
                    c->IsTopLevel = false;
        }
        writers.push_back(std::move(w));
        service.calls.clear();
        SelectComponentsForBackup(writers, {VolC}, service, [](int) {}, {});
        return service.calls;
    };
    std::vector<std::unique_ptr<TVssComponent>> both;
    both.push_back(make(QStringLiteral("\\A"), true, VolC));
    both.push_back(make(QStringLiteral("\\A\\B"), true, VolC));
    // \A\B is covered by its selected ancestor \A and must not be added a second time.
    EXPECT_EQ(select(std::move(both)), (QStringList{"AddComponent {w} \\A"}));

    std::vector<std::unique_ptr<TVssComponent>> outside;
    outside.push_back(make(QStringLiteral("\\A"), true, VolC));
    outside.push_back(make(QStringLiteral("\\A\\B"), true, VolD));
    // \A itself is on C:, but its child needs D:. A component that cannot be backed up with
    // everything below it is left out, so nothing is added.
    EXPECT_TRUE(select(std::move(outside)).isEmpty());

    // \AB is no ancestor of \ABC: both are top-level and both are added
    std::vector<std::unique_ptr<TVssComponent>> names;
    names.push_back(make(QStringLiteral("\\AB"), true, VolC));
    names.push_back(make(QStringLiteral("\\ABC"), true, VolC));
    // The ancestor test has to respect the backslash; a plain prefix comparison would take \AB for
    // the parent of \ABC and drop the latter.
    EXPECT_EQ(select(std::move(names)), (QStringList{"AddComponent {w} \\AB", "AddComponent {w} \\ABC"}));
}

TEST(VssErrors, Texts)
{
    EXPECT_EQ(VssErrorText(S_OK), QStringLiteral("Operation succeeded"));
    EXPECT_EQ(VssErrorText(S_FALSE), QStringLiteral("Operation succeeded but returned \"FALSE\""));
    EXPECT_EQ(VssErrorText(VSS_E_BAD_STATE), QStringLiteral("VSS: called function was in incorrect state"));
    // Two different codes share one text, so the text alone does not tell which code was returned.
    EXPECT_EQ(VssErrorText(VssHResult(0x80042310)), VssErrorText(VssHResult(0x80042311)));
    EXPECT_EQ(VssErrorText(VssHResult(0x80070005)), QStringLiteral("<Unknown error code>"));
    EXPECT_EQ(VssWriterStateText(6), QStringLiteral("Writer state : failed at identy"));
    // A state without a name is shown by its number instead of failing.
    EXPECT_EQ(VssWriterStateText(15), QStringLiteral("Unknown constant: 15"));
    QStringList lines;
    try {
        CheckCom(E_OUTOFMEMORY, QString(), [&](const QString &l) { lines << l; });
        FAIL();
    } catch (const EOleError &e) {
        // The empty call name stays empty in the exception's message, hence the leading space,
        // while the logged line puts "<unknown>" in its place.
        EXPECT_EQ(e.Message(), QStringLiteral(" (Ran out of memory)"));
    }
    EXPECT_EQ(lines, (QStringList{"ERROR : COM call \"<unknown>\" failed.", "- Returned HRESULT = $8007000E",
                                  "- Error text: Ran out of memory"}));
    // S_FALSE is a success code, so nothing is thrown, and the check also works without an output
    // function.
    EXPECT_NO_THROW(CheckCom(S_FALSE, QStringLiteral("x"), {}));
}
