// A file the operator picks may be anything: a disk image, a file without a line
// end, a named pipe, a socket, a device. What is not a regular file is refused
// without being opened, for reading and for appending, a file larger than its
// format can be before it is read, a line past its bound as soon as the bound is
// passed, and a file of the program's own text formats cut inside its last line.
#include "spectrum/picked_file.h"
#include "tests/support/temp_dir.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <future>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

QString q(const std::string &s) { return QString::fromStdString(s); }

struct Refusal {
    PickedRead result;
    QString error;
    bool opened;
};

using Opener = PickedRead (*)(const QString &, qint64, const QString &, QFile &, QString *);

// Opens through the gate on a thread of its own, so that a gate that waits fails
// here instead of hanging the test; `unblock` then frees it.
Refusal openWithin(const QString &path, const std::function<void()> &unblock, Opener open = openPickedFile)
{
    auto done = std::async(std::launch::async, [path, open] {
        QFile file;
        QString error;
        const PickedRead r = open(path, 4096, QStringLiteral("a spectrum file"), file, &error);
        return Refusal{r, error, file.isOpen()};
    });
    if (done.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
        ADD_FAILURE() << path.toStdString() << ": the gate waits";
        unblock();
    }
    return done.get();
}

TEST(PickedFile, WhatIsNotARegularFileIsRefusedWithoutWaitingAndSaysWhatItIs)
{
    testsupport::TempDir dir;
    const std::string fifo = dir.file("pipe.spc");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string socketPath = dir.file("socket.spc");
    const int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(listener, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    ASSERT_LT(socketPath.size(), sizeof address.sun_path);
    std::copy(socketPath.begin(), socketPath.end(), address.sun_path);
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(listener, 1), 0);
    const std::string linked = dir.file("link.spc");
    ASSERT_EQ(::symlink(fifo.c_str(), linked.c_str()), 0);

    // A writer opening the pipe is what would free a reader waiting in its open, and
    // a reader a writer.
    const auto freePipe = [&] {
        for (const int mode : {O_WRONLY | O_NONBLOCK, O_RDONLY | O_NONBLOCK}) {
            const int fd = ::open(fifo.c_str(), mode);
            if (fd >= 0) ::close(fd);
        }
    };
    const struct {
        std::string path;
        QString text;
    } cases[] = {
        {fifo, "This is not a spectrum file: \"pipe.spc\" is a named pipe."},
        {linked, "This is not a spectrum file: \"link.spc\" is a named pipe."},
        {socketPath, "This is not a spectrum file: \"socket.spc\" is a socket."},
        {"/dev/zero", "This is not a spectrum file: \"zero\" is a device."},
        {"/dev/null", "This is not a spectrum file: \"null\" is a device."},
        {dir.path(),
         QStringLiteral("This is not a spectrum file: \"%1\" is a folder.").arg(QFileInfo(q(dir.path())).fileName())},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.path);
        for (const Opener open : {Opener(openPickedFile), Opener(openPickedText), Opener(openPickedAppend)}) {
            const Refusal r = openWithin(q(c.path), freePipe, open);
            EXPECT_EQ(r.result, PickedRead::NotAFile);
            EXPECT_EQ(r.error, c.text);
            EXPECT_FALSE(r.opened);
        }

        QByteArray text = "left over";
        QString error;
        EXPECT_EQ(readPickedFile(q(c.path), 4096, "a spectrum file", &text, &error), PickedRead::NotAFile);
        EXPECT_TRUE(text.isEmpty());
        EXPECT_EQ(error, c.text);
        text = "left over";
        EXPECT_EQ(readPickedText(q(c.path), 4096, "a spectrum file", &text, &error), PickedRead::NotAFile);
        EXPECT_TRUE(text.isEmpty());
        EXPECT_EQ(error, c.text);
        text = "left over";
        EXPECT_EQ(readPickedHead(q(c.path), 4096, "a spectrum file", &text, &error), PickedRead::NotAFile);
        EXPECT_TRUE(text.isEmpty());
        EXPECT_EQ(error, c.text);
    }
    ::close(listener);
}

TEST(PickedFile, ALargeFileIsRefusedBeforeItIsReadAndAFileAtTheBoundIsReadWhole)
{
    testsupport::TempDir dir;
    const std::string image = dir.file("disk.img");
    ASSERT_TRUE(testsupport::writeSparseFile(image, 1LL << 30));
    ASSERT_EQ(QFileInfo(q(image)).size(), 1LL << 30);
    QByteArray text = "left over";
    QString error;
    EXPECT_EQ(readPickedFile(q(image), kMaxParamsFileBytes, "a parameter file", &text, &error), PickedRead::TooLarge);
    EXPECT_TRUE(text.isEmpty());
    EXPECT_EQ(error, "This is not a parameter file: the file is larger than 256 kB.");
    QFile file;
    EXPECT_EQ(openPickedFile(q(image), kMaxParamsFileBytes, "a parameter file", file, &error), PickedRead::TooLarge);
    EXPECT_FALSE(file.isOpen());
    // A format that takes only its start reads that much of it.
    EXPECT_EQ(readPickedHead(q(image), 4096, "a nuclide library", &text, &error), PickedRead::Read);
    EXPECT_EQ(text, QByteArray(4096, '\0'));
    // Without a bound it opens, for a reader that reads no more than it needs.
    EXPECT_EQ(openPickedFile(q(image), -1, "a spectrum file", file, &error), PickedRead::Read);
    EXPECT_TRUE(file.isOpen());
    EXPECT_EQ(file.size(), 1LL << 30);
    EXPECT_TRUE(error.isEmpty());
    file.close();

    const std::string atBound = dir.file("bound.txt"), past = dir.file("past.txt"), linked = dir.file("link.txt");
    ASSERT_TRUE(testsupport::writeFile(atBound, std::string(1000, 'x')));
    ASSERT_TRUE(testsupport::writeFile(past, std::string(1001, 'x')));
    ASSERT_EQ(::symlink(atBound.c_str(), linked.c_str()), 0);
    EXPECT_EQ(readPickedFile(q(atBound), 1000, "a spectrum file", &text, &error), PickedRead::Read);
    EXPECT_EQ(text, QByteArray(1000, 'x'));
    EXPECT_TRUE(error.isEmpty());
    EXPECT_EQ(readPickedFile(q(linked), 1000, "a spectrum file", &text, &error), PickedRead::Read);
    EXPECT_EQ(text.size(), 1000);
    EXPECT_EQ(readPickedFile(q(past), 1000, "a spectrum file", &text, &error), PickedRead::TooLarge);
    EXPECT_EQ(error, "This is not a spectrum file: the file is larger than 1 kB.");
}

// A file is appended only when it is a regular file no larger than its format
// can be: a missing one is made, what it held stays, and a larger one is refused
// before anything is written.
TEST(PickedFile, AnAppendMakesAMissingFileKeepsWhatItHeldAndRefusesALargerOne)
{
    testsupport::TempDir dir;
    const QString log = q(dir.file("meas.log"));
    QFile file;
    QString error = "left over";
    ASSERT_EQ(openPickedAppend(log, 100, "a measurement log", file, &error), PickedRead::Read);
    EXPECT_TRUE(error.isEmpty());
    EXPECT_EQ(file.write("first\n"), 6);
    file.close();
    ASSERT_EQ(openPickedAppend(log, 100, "a measurement log", file, &error), PickedRead::Read);
    EXPECT_EQ(file.write("second\n"), 7);
    file.close();
    EXPECT_EQ(testsupport::readFile(log.toStdString()), "first\nsecond\n");

    const std::string image = dir.file("image.log");
    ASSERT_TRUE(testsupport::writeSparseFile(image, 1LL << 30));
    EXPECT_EQ(openPickedAppend(q(image), 100, "a measurement log", file, &error), PickedRead::TooLarge);
    EXPECT_EQ(error, "This is not a measurement log: the file is larger than 1 kB.");
    EXPECT_FALSE(file.isOpen());
    EXPECT_EQ(QFileInfo(q(image)).size(), 1LL << 30);
    // Without a bound any size takes more.
    ASSERT_EQ(openPickedAppend(q(image), -1, "a measurement log", file, &error), PickedRead::Read);
    EXPECT_EQ(file.write("x\n"), 2);
    file.close();
    EXPECT_EQ(QFileInfo(q(image)).size(), (1LL << 30) + 2);
    // A folder that is not there makes no file.
    EXPECT_EQ(openPickedAppend(q(dir.file("missing/meas.log")), 100, "a measurement log", file, &error),
              PickedRead::Unopened);
    EXPECT_FALSE(error.isEmpty());
}

// The program's own text formats end every line: a file whose last line has no end
// was cut short and reads as nothing, whichever way it is read.
TEST(PickedFile, AFileOfOurOwnFormatsCutInsideItsLastLineIsRefused)
{
    testsupport::TempDir dir;
    const struct {
        const char *name;
        std::string bytes;
        PickedRead result;
    } cases[] = {
        {"ended", "MCA_params.HV = 700\n", PickedRead::Read},
        {"ended with CRLF", "a = 1\r\nb = 2\r\n", PickedRead::Read},
        {"empty", "", PickedRead::Read},
        {"cut in its value", "MCA_params.HV = 7", PickedRead::CutShort},
        {"cut before its end", "a = 1\nb = 2", PickedRead::CutShort},
        {"cut after its CR", "a = 1\r", PickedRead::CutShort},
    };
    const QString path = q(dir.file("params.txt"));
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(testsupport::writeFile(path.toStdString(), c.bytes));
        const QString cut = "The file params.txt ends inside a line: it was cut short; nothing was loaded.";
        QByteArray text = "left over";
        QString error;
        EXPECT_EQ(readPickedText(path, 4096, "a parameter file", &text, &error), c.result);
        EXPECT_EQ(text, c.result == PickedRead::Read ? QByteArray::fromStdString(c.bytes) : QByteArray());
        EXPECT_EQ(error, c.result == PickedRead::Read ? QString() : cut);
        QFile file;
        EXPECT_EQ(openPickedText(path, 4096, "a parameter file", file, &error), c.result);
        EXPECT_EQ(file.isOpen(), c.result == PickedRead::Read);
        EXPECT_EQ(error, c.result == PickedRead::Read ? QString() : cut);
        if (file.isOpen()) {
            EXPECT_EQ(file.pos(), 0);
            EXPECT_EQ(file.readAll(), QByteArray::fromStdString(c.bytes));
        }
        // The gate's other readers take the file as it is.
        EXPECT_EQ(readPickedFile(path, 4096, "a parameter file", &text, &error), PickedRead::Read);
    }
    EXPECT_EQ(pickedFileCutShort("/any/where/m.txt"),
              "The file m.txt ends inside a line: it was cut short; nothing was loaded.");
}

TEST(PickedFile, AMissingFileSaysWhy)
{
    testsupport::TempDir dir;
    QByteArray text;
    QString error;
    EXPECT_EQ(readPickedFile(q(dir.file("absent.spc")), 4096, "a spectrum file", &text, &error), PickedRead::Unopened);
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(readPickedFile(QString(), 4096, "a spectrum file", &text, &error), PickedRead::Unopened);
    EXPECT_FALSE(error.isEmpty());
}

struct LineCase {
    const char *name;
    QByteArray bytes;
    std::vector<QString> lines; // read in order before the last result
    LineRead last;
};

TEST(PickedFile, ALineOfItsBoundReadsAndALongerOneStopsTheReadingAtOnce)
{
    const QByteArray bound(100, 'b'), past(101, 'p');
    const LineCase cases[] = {
        {"ended lines", "first\r\nsecond\n\nlast", {"first", "second", "", "last"}, LineRead::End},
        {"bound with LF", bound + "\nnext\n", {QString(bound), "next"}, LineRead::End},
        {"bound with CRLF", bound + "\r\nnext", {QString(bound), "next"}, LineRead::End},
        {"bound at the end", "x\n" + bound, {"x", QString(bound)}, LineRead::End},
        {"one past with LF", "x\n" + past + "\nnext\n", {"x"}, LineRead::Overlong},
        {"one past with CRLF", past + "\r\nnext\n", {}, LineRead::Overlong},
        {"one past at the end", past, {}, LineRead::Overlong},
        {"bound and CR then more", bound + "\rmore\n", {}, LineRead::Overlong},
        {"nothing", "", {}, LineRead::End},
    };
    for (const LineCase &c : cases) {
        SCOPED_TRACE(c.name);
        QByteArray bytes = c.bytes;
        QBuffer in(&bytes);
        ASSERT_TRUE(in.open(QIODevice::ReadOnly));
        QString line;
        for (const QString &want : c.lines) {
            ASSERT_EQ(readBoundedLine(in, line, 100), LineRead::Line);
            EXPECT_EQ(line, want);
        }
        line = "left over";
        EXPECT_EQ(readBoundedLine(in, line, 100), c.last);
        EXPECT_TRUE(line.isEmpty());
    }

    // An endless line is left after the bound and its end's room, not read to its end.
    testsupport::TempDir dir;
    const std::string image = dir.file("disk.img");
    ASSERT_TRUE(testsupport::writeSparseFile(image, 1LL << 30));
    QFile file;
    ASSERT_EQ(openPickedFile(q(image), -1, "a spectrum file", file, nullptr), PickedRead::Read);
    QString line;
    EXPECT_EQ(readBoundedLine(file, line, kMaxNumberLineBytes), LineRead::Overlong);
    EXPECT_LE(file.pos(), kMaxNumberLineBytes + 2);
}

} // namespace
