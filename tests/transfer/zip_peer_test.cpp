// Zip archives against the real tools: Info-ZIP unzip and zip and 7z read what the writer makes
// (plain, AES, encrypted names, split sets, 65,535 entries), and the reader lists and extracts
// what zip (also streamed and with data descriptors) and 7z with AES make.
#include "ZipSupport.h"

#include "transfer/ZipUtils.h"

#include <QDirIterator>
#include <QProcess>
#include <algorithm>

using namespace zt;

namespace {

// Runs external archivers as child processes and compares their results with the zip writer and
// reader. A test builds a source tree on temporary drives, lets one side make an archive, and has
// the other side list, test or extract it. TZipWrite has to finish with WriteDirectory and go out
// of scope before a tool opens the file, while TZipRead needs ReadDirectory before entries are
// looked up. Drive paths such as "C:\out" go to the zip classes, and their host paths go to the
// tools.
struct Result
{
    // Stays -1 when the program does not start, runs too long or crashes, so a comparison with 0
    // fails in those cases too.
    int exitCode = -1;
    QString output;
};

// Runs one program to its end, with 10 seconds to start and 120 to finish. Error output is merged
// into the normal output, so a failed expectation can print the tool's own message. On an early
// return the output is empty and the exit code is -1.
Result tool(const QString &program, const QStringList &args, const QString &workDir = QString())
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    // Without a folder the child inherits the test's own working directory.
    if (!workDir.isEmpty())
        p.setWorkingDirectory(workDir);
    p.start(program, args);
    Result r;
    if (!p.waitForStarted(10000))
        return r;
    // With its input closed, a tool that asks for a password or an overwrite reads end of file
    // instead of waiting for the time limit.
    p.closeWriteChannel();
    if (!p.waitForFinished(120000)) {
        // The second wait collects the killed process before the QProcess object is destroyed.
        p.kill();
        p.waitForFinished();
        return r;
    }
    r.output = QString::fromLocal8Bit(p.readAll());
    // exitCode() means nothing after a crash, so that case is mapped to -1.
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    return r;
}

// What a tool's own extraction holds, as relative names with "\" and their bytes.
QMap<QString, QByteArray> filesBelow(const QString &hostFolder)
{
    QMap<QString, QByteArray> m;
    // Hidden files are included, so names with a leading dot count too. Folders are not listed,
    // and an empty folder therefore leaves no key in the map.
    QDirIterator it(hostFolder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString f = it.next();
        QString rel = QDir(hostFolder).relativeFilePath(f);
        // The keys then have the form of SourceFile::name: "sub/deeper/x.txt" on the host becomes
        // "sub\deeper\x.txt".
        rel.replace(QLatin1Char('/'), QLatin1Char('\\'));
        m.insert(rel, orvtest::readFile(f));
    }
    return m;
}

} // namespace

// Takes each form through a fresh tree: write the archive, test it with 7z, then extract, unzip or
// join it as far as the form and the tool allow.
TEST(ZipPeer, ToolsReadWhatTheWriterMakes)
{
    struct Form
    {
        const char *label;
        // An empty password means no encryption, and the flag "encrypted" below is taken from it.
        // maxSize 0 means one undivided file.
        const char *password;
        int keyMode;
        bool encNames;
        qint64 maxSize;
    };
    // The limit of 70000 bytes makes the tree's archive a set of several parts. The rows pair
    // splitting with and without encryption, because joining a set below must work for both.
    const Form forms[] = {
        {"plain", "", 0, false, 0},
        {"aes", "s3cret pass", 3, false, 0},
        {"aes names", "s3cret pass", 1, true, 0},
        {"split", "", 0, false, 70000},
        {"split aes names", "s3cret pass", 2, true, 70000},
    };
    for (const Form &f : forms) {
        SCOPED_TRACE(f.label);
        Tree t;
        const QString name = t.out(QStringLiteral("a.zip"));
        {
            // The inner block destroys the writer, so its file is closed before the first tool
            // reads it.
            TZipWrite zip(name, t.src(), f.maxSize, QString::fromUtf8(f.password), f.keyMode, 0);
            // Set before the entries are added, since names are written along with them.
            zip.SetEncryptNames(f.encNames);
            t.addAll(zip);
            zip.WriteDirectory();
        }
        const QString host = t.host(name);
        const bool encrypted = *f.password != 0;
        // The switch and the password form one argument. QProcess passes arguments whole, so the
        // space in "s3cret pass" needs no quoting.
        const QString pw = QStringLiteral("-p") + QString::fromUtf8(f.password);
        // For a split set host is the last part, a.zip, and 7z finds the .z01 and following parts
        // beside it.
        const Result s = tool(QStringLiteral("7z"), {QStringLiteral("t"), encrypted ? pw : QStringLiteral("-p-"), host});
        EXPECT_EQ(s.exitCode, 0) << s.output.toStdString();
        // 7z extracts the same bytes (names with "\" become folders on its side)
        if (!f.encNames) {
            // Archives with encrypted names are left out here: 7z sees their placeholder names, so
            // a lookup by the source name would find nothing.
            const QString x = t.host(QStringLiteral("C:\\x7"));
            const Result e = tool(QStringLiteral("7z"), {QStringLiteral("x"), encrypted ? pw : QStringLiteral("-p-"),
                                                         QStringLiteral("-o") + x, host});
            EXPECT_EQ(e.exitCode, 0) << e.output.toStdString();
            const auto got = filesBelow(x);
            // The contents are already in got. A folder without write and search permission could
            // not be emptied by rm, so the owner gets both back first.
            tool(QStringLiteral("chmod"), {QStringLiteral("-R"), QStringLiteral("u+rwx"), x});
            // every name as it was, non-ASCII ones too
            for (const SourceFile &sf : t.files())
                EXPECT_EQ(got.value(sf.name), sf.data) << sf.name.toStdString();
            tool(QStringLiteral("rm"), {QStringLiteral("-rf"), x});
        }
        // so does unzip
        if (!encrypted && f.maxSize == 0) {
            // Info-ZIP's unzip handles neither AES entries nor split sets, which leaves the
            // "plain" row for this check.
            const QString x = t.host(QStringLiteral("C:\\xu"));
            const Result e = tool(QStringLiteral("unzip"), {QStringLiteral("-q"), host, QStringLiteral("-d"), x});
            EXPECT_EQ(e.exitCode, 0) << e.output.toStdString();
            const auto got = filesBelow(x);
            for (const SourceFile &sf : t.files())
                EXPECT_EQ(got.value(sf.name), sf.data) << sf.name.toStdString();
            tool(QStringLiteral("rm"), {QStringLiteral("-rf"), x});
        }
        if (f.maxSize > 0) {
            // "zip -s 0 --out" copies a split set into a single file and rewrites the offsets. It
            // can do so only if the segment numbers and offsets in the directory are right, which
            // makes this a check of the split form. unzip can then read the unencrypted result,
            // and 7z reads both.
            const QString joined = t.host(QStringLiteral("C:\\out\\joined.zip"));
            const Result j = tool(QStringLiteral("zip"), {QStringLiteral("-s"), QStringLiteral("0"), host,
                                                          QStringLiteral("--out"), joined});
            // The checks below need the joined file, so a failure ends the test here.
            ASSERT_EQ(j.exitCode, 0) << j.output.toStdString();
            if (!encrypted) {
                const Result u = tool(QStringLiteral("unzip"), {QStringLiteral("-t"), joined});
                EXPECT_EQ(u.exitCode, 0) << u.output.toStdString();
            }
            const Result s2 = tool(QStringLiteral("7z"), {QStringLiteral("t"), encrypted ? pw : QStringLiteral("-p-"), joined});
            EXPECT_EQ(s2.exitCode, 0) << s2.output.toStdString();
        } else if (!encrypted) {
            const Result u = tool(QStringLiteral("unzip"), {QStringLiteral("-t"), host});
            EXPECT_EQ(u.exitCode, 0) << u.output.toStdString();
        }
    }
}

// Each command runs inside the source folder with "." as its input, so the stored names are
// relative to that folder and match SourceFile::name.
TEST(ZipPeer, ReaderTakesArchivesOfTheTools)
{
    Tree t;
    const QString srcHost = t.host(t.src());
    const QString outHost = t.host(QStringLiteral("C:\\out"));
    struct Make
    {
        const char *label;
        QString program;
        QStringList args;
        // Handed to the reader, and must equal the text after -p in args. It also tells whether
        // the entries are expected to be encrypted.
        QString password;
    };
    // A host path for the tools; the reader opens the same file as "C:\out\t.zip".
    const QString z = outHost + QStringLiteral("/t.zip");
    // In the streamed row the output is a pipe, where zip cannot go back to fill in sizes and CRC,
    // so these follow the data in descriptors. -fd forces descriptors in a normal file as well.
    // The AES-128 row uses -mx=0, so encrypted data without compression is read too.
    const Make makes[] = {
        {"zip", QStringLiteral("zip"), {QStringLiteral("-r"), QStringLiteral("-q"), z, QStringLiteral(".")}, QString()},
        {"zip streamed", QStringLiteral("bash"),
         {QStringLiteral("-c"), QStringLiteral("zip -q -r - . | cat > '%1'").arg(z)}, QString()},
        {"zip data descriptors", QStringLiteral("zip"),
         {QStringLiteral("-q"), QStringLiteral("-r"), QStringLiteral("-fd"), z, QStringLiteral(".")}, QString()},
        {"7z AES", QStringLiteral("7z"),
         {QStringLiteral("a"), QStringLiteral("-tzip"), QStringLiteral("-mem=AES256"), QStringLiteral("-ps3cret"), z,
          QStringLiteral(".")},
         QStringLiteral("s3cret")},
        {"7z AES-128 stored", QStringLiteral("7z"),
         {QStringLiteral("a"), QStringLiteral("-tzip"), QStringLiteral("-mem=AES128"), QStringLiteral("-mx=0"),
          QStringLiteral("-pxyz"), z, QStringLiteral(".")},
         QStringLiteral("xyz")},
    };
    for (const Make &m : makes) {
        SCOPED_TRACE(m.label);
        // Both zip and "7z a" add to an archive that already exists, so entries of the previous
        // row would be mixed into this one.
        QFile::remove(z);
        const Result r = tool(m.program, m.args, srcHost);
        ASSERT_EQ(r.exitCode, 0) << r.output.toStdString();
        TZipRead zip(QStringLiteral("C:\\out\\t.zip"), m.password, 0, 0);
        zip.ReadDirectory();
        for (const SourceFile &f : t.files()) {
            // A name that is not found gives -1, and the assertion stops the test before that
            // value is used as an index.
            const int i = zip.Directory().IndexOf(f.name);
            ASSERT_GE(i, 0) << f.name.toStdString();
            EXPECT_EQ(extract(zip, f.name), f.data) << f.name.toStdString();
            EXPECT_EQ(zip.IsEncrypted(i), !m.password.isEmpty());
        }
        // The reader gives folder names a trailing "\", and that form is needed to find them.
        const int d = zip.Directory().IndexOf(QStringLiteral("emptydir\\"));
        ASSERT_GE(d, 0);
        EXPECT_TRUE(zip.Directory().Header(d).IsDir());
        // An empty file has size 0 like a folder, so size alone must not decide.
        EXPECT_FALSE(zip.Directory().Header(zip.Directory().IndexOf(QStringLiteral("empty.txt"))).IsDir());
        // From the second row on, the destination still holds the file of the previous row, so
        // this extraction also replaces an existing file.
        zip.ExtractToFile(zip.Directory().IndexOf(QStringLiteral("text.txt")), QStringLiteral("C:\\out\\text.txt"), true);
        EXPECT_EQ(t.drives().read(QStringLiteral("C:\\out\\text.txt")), t.files()[3].data);
        // Nothing is returned to check: a difference is thrown as an error, which would fail the
        // test.
        zip.CompareToFile(zip.Directory().IndexOf(QStringLiteral("random.bin")), t.src(QStringLiteral("random.bin")));
    }
}

TEST(ZipPeer, ReaderTakesZip64RecordsWhateverTheEndRecordHolds)
{
    // zip writes ZIP64 end records for input of unknown size (a pipe), with the real values in
    // the ordinary end record as well.
    Tree t;
    const QString outHost = t.host(QStringLiteral("C:\\out"));
    const QString z = outHost + QStringLiteral("/s.zip");
    const QString text = t.host(t.src(QStringLiteral("text.txt")));
    // The first "-" makes zip read its input from the pipe, the second makes it write to standard
    // output. The single entry is then itself named "-", which is the name extracted below.
    const Result r = tool(QStringLiteral("bash"), {QStringLiteral("-c"), QStringLiteral("cat '%1' | zip -q - - > '%2'").arg(text, z)});
    ASSERT_EQ(r.exitCode, 0) << r.output.toStdString();
    // Shows that the archive is sound before the reader is judged by it.
    ASSERT_EQ(tool(QStringLiteral("unzip"), {QStringLiteral("-tq"), z}).exitCode, 0);
    TZipRead zip(QStringLiteral("C:\\out\\s.zip"), QString(), 0, 0);
    zip.ReadDirectory();
    ASSERT_EQ(zip.Directory().Count(), 1);
    EXPECT_EQ(extract(zip, QStringLiteral("-")), orvtest::readFile(text));
}

TEST(ZipPeer, SixtyFiveThousandFiveHundredThirtyFiveEntries)
{
    orvtest::TempDrives drives;
    QDir().mkpath(drives.host(QStringLiteral("C:\\out")));
    const QString name = QStringLiteral("C:\\out\\many.zip");
    // 65,535 is 0xFFFF, the largest count the 16-bit field of the ordinary end record holds, and
    // also the value that refers readers to a ZIP64 record. Writer and reader have to agree on
    // which is meant.
    constexpr int n = 65535;
    {
        TZipWrite zip(name, QStringLiteral("C:\\"), QString(), 0, 65536);
        for (int i = 0; i < n; ++i) {
            // The content of an entry is its own number, so "f65534.txt" must hold "65534". A
            // directory that slipped by one entry would show up there.
            QByteArray d = QByteArray::number(i);
            QBuffer b(&d);
            b.open(QIODevice::ReadOnly);
            zip.AddStream(&b, QStringLiteral("f%1.txt").arg(i), false);
        }
        zip.WriteDirectory();
    }
    const QString host = drives.host(name);
    const Result u = tool(QStringLiteral("unzip"), {QStringLiteral("-tq"), host});
    // The tail of the output is enough, as it holds the tool's summary.
    EXPECT_EQ(u.exitCode, 0) << u.output.right(2000).toStdString();
    const Result s = tool(QStringLiteral("7z"), {QStringLiteral("t"), host});
    EXPECT_EQ(s.exitCode, 0) << s.output.right(2000).toStdString();
    TZipRead zip(name, QString(), 0, 0);
    zip.ReadDirectory();
    ASSERT_EQ(zip.Directory().Count(), n);
    EXPECT_EQ(extract(zip, QStringLiteral("f65534.txt")), QByteArray("65534"));
    QFile f(host);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // Takes the count from the open file directly, without a TZipRead, and must not mistake 0xFFFF
    // for a missing value.
    EXPECT_EQ(GetZipEntryCount(&f), n);
}

// Entry paths are stored with "/": 7z, unzip and Python's zipfile make a folder "Src" holding
// "a.txt". Archives of older versions, whose names hold "\", still list and extract the same.
TEST(ZipPeer, EntryPathsUseSlashesAndOldBackslashNamesStillRead)
{
    Tree t({{QStringLiteral("Src\\a.txt"), "alpha text"}, {QStringLiteral("Src\\Deep\\b.txt"), "beta text"}});
    const QString name = t.out(QStringLiteral("names.zip"));
    {
        TZipWrite zip(name, t.src(), 0, QString(), 0, 0);
        // Adds the folder's own entry and nothing below it: the list checked further down has
        // "Src/" but no "Src/Deep/".
        zip.AddDir(t.src(QStringLiteral("Src")));
        zip.AddFile(t.src(QStringLiteral("Src\\a.txt")), true);
        zip.AddFile(t.src(QStringLiteral("Src\\Deep\\b.txt")), false);
        QBuffer stream;
        stream.setData("streamed");
        stream.open(QIODevice::ReadOnly);
        zip.AddStream(&stream, QStringLiteral("Tasks\\c.txt"), true);
        zip.WriteDirectory();
    }
    const QString host = t.host(name);
    const QByteArray raw = orvtest::readFile(host);
    // Names stand uncompressed in the local headers and the directory, so a search through the raw
    // bytes finds them.
    EXPECT_FALSE(raw.contains("Src\\")) << "a name with a backslash";
    EXPECT_TRUE(raw.contains("Src/Deep/b.txt"));

    const QByteArray py =
        "import sys, zipfile\n"
        "z = zipfile.ZipFile(sys.argv[1])\n"
        "print('|'.join(z.namelist()))\n"
        "z.extractall(sys.argv[2])\n";
    const QString pyOut = t.host(QStringLiteral("C:\\py"));
    const Result p = tool(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QString::fromLatin1(py), host, pyOut});
    ASSERT_EQ(p.exitCode, 0) << p.output.toStdString();
    // namelist() follows the order of the directory, so this fixes the order of the entries as
    // well as their names.
    EXPECT_EQ(p.output.trimmed(), QStringLiteral("Src/|Src/a.txt|Src/Deep/b.txt|Tasks/c.txt"));
    const QString unzipOut = t.host(QStringLiteral("C:\\uz"));
    const Result u = tool(QStringLiteral("unzip"), {QStringLiteral("-q"), host, QStringLiteral("-d"), unzipOut});
    EXPECT_EQ(u.exitCode, 0) << u.output.toStdString();
    const QString sevenOut = t.host(QStringLiteral("C:\\x7"));
    const Result s = tool(QStringLiteral("7z"), {QStringLiteral("x"), QStringLiteral("-o") + sevenOut, host});
    EXPECT_EQ(s.exitCode, 0) << s.output.toStdString();
    for (const QString &out : {pyOut, unzipOut, sevenOut}) {
        SCOPED_TRACE(out.toStdString());
        EXPECT_EQ(orvtest::readFile(out + QStringLiteral("/Src/a.txt")), QByteArray("alpha text"));
        EXPECT_EQ(orvtest::readFile(out + QStringLiteral("/Src/Deep/b.txt")), QByteArray("beta text"));
        EXPECT_EQ(orvtest::readFile(out + QStringLiteral("/Tasks/c.txt")), QByteArray("streamed"));
    }

    // The program's reader gives "\" paths for both forms.
    QByteArray old = raw;
    // "/" and "\" are one byte each, so sizes and offsets stay valid. "Src/Deep/b.txt" becomes
    // "Src\Deep/b.txt", with the second slash left, so the reader also has to cope with a mixed
    // name.
    old.replace("Src/", "Src\\").replace("Tasks/", "Tasks\\");
    const QString oldName = t.out(QStringLiteral("old.zip"));
    t.drives().write(oldName, old);
    for (const QString &archive : {name, oldName}) {
        SCOPED_TRACE(archive.toStdString());
        TZipRead zip(archive, QString(), 0, 0);
        zip.ReadDirectory();
        QStringList names;
        for (int i = 0; i < 4; ++i)
            names << zip.Filename(i);
        EXPECT_EQ(names, QStringList({QStringLiteral("Src\\"), QStringLiteral("Src\\a.txt"), QStringLiteral("Src\\Deep\\b.txt"),
                                      QStringLiteral("Tasks\\c.txt")}));
        EXPECT_EQ(extract(zip, QStringLiteral("Src\\a.txt")), QByteArray("alpha text"));
        EXPECT_EQ(extract(zip, QStringLiteral("Src\\Deep\\b.txt")), QByteArray("beta text"));
        const QString dest = t.out(QStringLiteral("restored.txt"));
        zip.ExtractToFile(1, dest, false);
        EXPECT_EQ(t.drives().read(dest), QByteArray("alpha text"));
    }
}

// Names outside the OEM code page are stored as UTF-8, and Info-ZIP's unzip lists and extracts
// them as they are under a UTF-8 locale (it converts the names of FAT entries from OEM).
TEST(ZipPeer, UnzipTakesUtf8NamesAsTheyAre)
{
    // The emoji takes two UTF-16 units in the QString but one four-byte sequence in UTF-8. The
    // plain name shows that ASCII entries are unaffected among the others.
    const QList<SourceFile> files = {{QStringLiteral("Src\\§ and ¶.txt"), "paragraph"},
                                     {QStringLiteral("Src\\日本\\語.txt"), "japanese"},
                                     {QStringLiteral("Src\\smile 😀.txt"), "smile"},
                                     {QStringLiteral("Src\\plain.txt"), "plain"}};
    Tree t(files);
    const QString name = t.out(QStringLiteral("names.zip"));
    {
        TZipWrite zip(name, t.src(), 0, QString(), 0, 0);
        for (const SourceFile &f : files)
            zip.AddFile(t.src(f.name), true);
        zip.WriteDirectory();
    }
    const QString host = t.host(name);
    // Unlike tool(), this fixes the locale and decodes the output as UTF-8, so the result does not
    // depend on the machine's settings. It returns a string, which rules out ASSERT macros inside
    // it.
    auto run = [](const QStringList &args) {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
        p.setProcessEnvironment(env);
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(QStringLiteral("unzip"), args);
        EXPECT_TRUE(p.waitForFinished(60000));
        EXPECT_EQ(p.exitCode(), 0);
        return QString::fromUtf8(p.readAll());
    };
    // -Z1 prints bare names, one to a line. The empty piece after the last line break is dropped.
    const QStringList listed = run({QStringLiteral("-Z1"), host}).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // Built in the order of writing, so the comparison covers the order too. The names are copied
    // because replace() changes a string in place.
    QStringList expected;
    for (const SourceFile &f : files)
        expected << QString(f.name).replace(QLatin1Char('\\'), QLatin1Char('/'));
    EXPECT_EQ(listed, expected);
    const QString out = t.host(QStringLiteral("C:\\uz"));
    run({QStringLiteral("-q"), host, QStringLiteral("-d"), out});
    for (const SourceFile &f : files)
        EXPECT_EQ(orvtest::readFile(out + u'/' + QString(f.name).replace(QLatin1Char('\\'), QLatin1Char('/'))), f.data)
            << f.name.toStdString();
}
