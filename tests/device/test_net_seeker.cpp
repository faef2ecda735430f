// The network host device list, against a loopback TCP host.
#include "device/pxx_net_seeker.h"

#include <QHostAddress>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Checks how PXXNetSeeker asks a TCP host for its devices and reads the answer, with Host playing
// the other end on the same thread. The seeker sends a five-byte request; the answer is a two-byte
// length, high byte first, and a text of key|value entries, which devicesFound reports as a list.
// Host::accept has to succeed before send or close, which use the client it took. A length passed
// to framed replaces the real one: framed("x|1", 40) announces 40 bytes and carries 3.
QByteArray framed(const QByteArray &text, int length = -1)
{
    int n = length < 0 ? text.size() : length;
    QByteArray out;
    out.append(char((n >> 8) & 0xFF));
    out.append(char(n & 0xFF));
    out.append(text);
    return out;
}

// Built with insert, so a key given twice keeps its last value, the rule the parser is also held
// to.
VirtualDeviceList hash(std::initializer_list<std::pair<QString, QString>> items)
{
    VirtualDeviceList h;
    for (const auto &kv : items) h.insert(kv.first, kv.second);
    return h;
}

struct ParseCase {
    // Becomes part of the test's name, so it must be unique and hold only letters, digits and
    // underscores.
    const char *name;
    QByteArray text;
    VirtualDeviceList want;
};

class NetDeviceListParse : public ::testing::TestWithParam<ParseCase> {};

TEST_P(NetDeviceListParse, Entries)
{
    EXPECT_EQ(PXXNetSeeker::parseDeviceList(GetParam().text), GetParam().want);
}

// In "k| m|v|w" k gets an empty value and m gets v, the third field being dropped. The case with a
// zero byte passes its length of 7, because a plain literal would end at the zero and never show
// the parser the rest.
INSTANTIATE_TEST_SUITE_P(
    Answers, NetDeviceListParse,
    ::testing::Values(
        ParseCase{"RepeatedKeyKeepsTheLast", "a|1 b|2 a|3", hash({{"a", "3"}, {"b", "2"}})},
        ParseCase{"EntryWithoutBar", "c", hash({{"c", ""}})},
        ParseCase{"RunsOfSpaces", "  x|10.0.0.1    y  ", hash({{"x", "10.0.0.1"}, {"y", ""}})},
        ParseCase{"EmptyValueAndExtraBars", "k| m|v|w", hash({{"k", ""}, {"m", "v"}})},
        ParseCase{"EndsAtTheFirstZeroByte", QByteArray("d|1\0e|2", 7), hash({{"d", "1"}})},
        ParseCase{"Empty", "", VirtualDeviceList()}),
    [](const ::testing::TestParamInfo<ParseCase> &i) { return std::string(i.param.name); });

// One connection at a time; answers with whatever the test hands it.
class Host {
public:
    // Port 0 lets the system choose a free one, which port() then reports.
    Host() { server_.listen(QHostAddress::LocalHost, 0); }
    quint16 port() const { return server_.serverPort(); }
    // True once the client is there with its five-byte request (poll it from the
    // event loop: the seeker lives on the same thread).
    bool accept(QByteArray *request)
    {
        if (!client_ && server_.hasPendingConnections()) client_.reset(server_.nextPendingConnection());
        // With fewer than five bytes nothing is read, so a request that arrives in pieces stays
        // whole for the next poll.
        if (!client_ || client_->bytesAvailable() < 5) return false;
        *request = client_->readAll();
        return true;
    }
    void send(const QByteArray &bytes)
    {
        client_->write(bytes);
        client_->flush();
        // Gets the bytes out without the event loop, so each send in a test is a separate step.
        client_->waitForBytesWritten(3000);
    }
    void close()
    {
        client_->disconnectFromHost();
        // Frees the place, so that accept takes the next connection of the same server.
        client_.reset();
    }

private:
    QTcpServer server_;
    // Declared after the server, which is the socket's Qt parent: the socket is destroyed first
    // and leaves the parent's children, so it is not deleted twice.
    std::unique_ptr<QTcpSocket> client_;
};

TEST(NetSeeker, AsksAndReportsTheListOnce)
{
    Host host;
    ASSERT_GT(host.port(), 0);
    PXXNetSeeker seeker("127.0.0.1", host.port());
    QSignalSpy found(&seeker, &PXXNetSeeker::devicesFound);
    seeker.seekForDevices();
    QByteArray request;
    ASSERT_TRUE(QTest::qWaitFor([&] { return host.accept(&request); }, 5000));
    EXPECT_EQ(request, QByteArray("list\0", 5));

    // The length prefix alone is not enough.
    host.send(framed("a|1 b|2 a|3").left(2));
    EXPECT_FALSE(found.wait(150));
    host.send(QByteArray("a|1 b|2 "));
    // The prefix announces 11 bytes and 8 have come; the last 3 follow below and complete the
    // list.
    EXPECT_FALSE(found.wait(150));
    host.send(QByteArray("a|3"));
    ASSERT_TRUE(found.wait(3000));
    ASSERT_EQ(found.count(), 1);
    EXPECT_EQ(found.at(0).at(0).toString(), "127.0.0.1");
    EXPECT_EQ(found.at(0).at(1).value<VirtualDeviceList>(), hash({{"a", "3"}, {"b", "2"}}));
}

TEST(NetSeeker, ShortAnswerEndsWithoutAList)
{
    Host host;
    PXXNetSeeker seeker("127.0.0.1", host.port());
    QSignalSpy found(&seeker, &PXXNetSeeker::devicesFound);
    seeker.seekForDevices();
    QByteArray request;
    ASSERT_TRUE(QTest::qWaitFor([&] { return host.accept(&request); }, 5000));
    host.send(framed("x|1", 40));
    host.close();
    EXPECT_FALSE(found.wait(300));

    // A new search starts a new exchange from its length prefix.
    seeker.seekForDevices();
    // The earlier client was released by close, so this takes the seeker's second connection.
    ASSERT_TRUE(QTest::qWaitFor([&] { return host.accept(&request); }, 5000));
    host.send(framed("y|2"));
    ASSERT_TRUE(found.wait(3000));
    // Bytes or a length left over from the broken exchange would spoil this list.
    EXPECT_EQ(found.at(0).at(1).value<VirtualDeviceList>(), hash({{"y", "2"}}));
}

TEST(NetSeeker, SocketErrorEmitsNothing)
{
    quint16 port;
    {
        QTcpServer gone;
        ASSERT_TRUE(gone.listen(QHostAddress::LocalHost, 0));
        port = gone.serverPort();
    }
    PXXNetSeeker seeker("127.0.0.1", port);
    // The seeker emits nothing on an error, so its own socket is watched to know that the error
    // has happened before the silence is checked.
    auto *socket = seeker.findChild<QTcpSocket *>();
    ASSERT_NE(socket, nullptr);
    QSignalSpy errors(socket, &QAbstractSocket::errorOccurred);
    QSignalSpy found(&seeker, &PXXNetSeeker::devicesFound);
    seeker.seekForDevices();
    ASSERT_TRUE(errors.wait(5000));
    QTest::qWait(50);
    EXPECT_EQ(found.count(), 0);
}

} // namespace
