#include "WebUnitAttacks.h"

#include <QList>
#include <arpa/inet.h>
#include <memory>
#include <netinet/in.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

namespace {

// However long the phones take, no attack goes on longer.
constexpr auto LongestAttack = std::chrono::minutes(5);
constexpr int MostRounds = 1000;
constexpr int MostRequests = 200000;
constexpr int MostSlowConnects = 100000;
// Each attack from an address of its own, so that the limit per address counts each alone.
const char* const SlowFrom = "127.0.0.2";
const char* const ChunkedFrom = "127.0.0.3";
const char* const HeadersFrom = "127.0.0.4";
const char* const RefusedFrom[] = {"127.0.0.5", "127.0.0.6"};

SSL_CTX* attackerContext() {
    static SSL_CTX* const context = [] {
        SSL_CTX* made = SSL_CTX_new(TLS_client_method());
        SSL_CTX_set_verify(made, SSL_VERIFY_NONE, nullptr);
        return made;
    }();
    return context;
}

// A TLS connection from a given loopback address to the server, with a wait of 2 s at most on
// each read and write.
class Connection {
public:
    Connection(const char* from, unsigned short port) {
        m_socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const timeval wait{2, 0};
        ::setsockopt(m_socket, SOL_SOCKET, SO_SNDTIMEO, &wait, sizeof wait);
        ::setsockopt(m_socket, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
        sockaddr_in source{};
        source.sin_family = AF_INET;
        ::inet_pton(AF_INET, from, &source.sin_addr);
        sockaddr_in target{};
        target.sin_family = AF_INET;
        target.sin_port = htons(port);
        ::inet_pton(AF_INET, "127.0.0.1", &target.sin_addr);
        if (::bind(m_socket, reinterpret_cast<sockaddr*>(&source), sizeof source) != 0 ||
            ::connect(m_socket, reinterpret_cast<sockaddr*>(&target), sizeof target) != 0)
            return;
        m_tls = SSL_new(attackerContext());
        SSL_set_fd(m_tls, m_socket);
        m_open = SSL_connect(m_tls) == 1;
    }
    ~Connection() {
        if (m_tls)
            SSL_free(m_tls);
        ::close(m_socket);
    }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // False from the first write the server did not take on, or once it said it ends the connection.
    bool open() const { return m_open; }
    bool write(const QByteArray& bytes) {
        size_t written = 0;
        m_open = m_open && SSL_write_ex(m_tls, bytes.constData(), size_t(bytes.size()), &written) == 1 &&
                 written == size_t(bytes.size());
        return m_open;
    }
    // Whether the server has said something, or ended the connection: then the request is over.
    bool answering() const {
        pollfd ready{m_socket, POLLIN | POLLRDHUP, 0};
        return m_tls && (SSL_pending(m_tls) > 0 || ::poll(&ready, 1, 0) > 0);
    }

    // The status of one whole answer; 0 when the connection ends first.
    int answer() {
        QByteArray read;
        qsizetype headEnd = -1;
        while ((headEnd = read.indexOf("\r\n\r\n")) < 0) {
            if (!readSome(read))
                return 0;
        }
        const QList<QByteArray> head = read.left(headEnd).toLower().split('\n');
        long long length = 0;
        for (const QByteArray& header : head) {
            if (header.startsWith("content-length:"))
                length = header.mid(15).trimmed().toLongLong();
        }
        while (read.size() < headEnd + 4 + length) {
            if (!readSome(read))
                return 0;
        }
        m_open = m_open && !head.contains("connection: close\r");
        const QList<QByteArray> status = head.first().split(' ');
        return status.size() > 1 ? status.at(1).toInt() : 0;
    }

private:
    bool readSome(QByteArray& into) {
        if (!m_tls)
            return false;
        char buffer[16384];
        size_t got = 0;
        const bool read = SSL_read_ex(m_tls, buffer, sizeof buffer, &got) == 1;
        into.append(buffer, qsizetype(got));
        return read;
    }

    int m_socket = -1;
    SSL* m_tls = nullptr;
    bool m_open = false;
};

} // namespace

QByteArray WebUnitAttacks::answersText(const std::map<int, int>& answers) {
    QByteArrayList parts;
    for (const auto& [status, times] : answers)
        parts << (status ? QByteArray::number(status) : QByteArray("cut off")) + " x " + QByteArray::number(times);
    return parts.isEmpty() ? QByteArray("none") : parts.join(", ");
}

WebUnitAttacks::WebUnitAttacks(unsigned short port) : m_port(port) {}

WebUnitAttacks::~WebUnitAttacks() {
    stop();
}

bool WebUnitAttacks::going() const {
    return !m_stopping && std::chrono::steady_clock::now() < m_deadline;
}

void WebUnitAttacks::start() {
    m_deadline = std::chrono::steady_clock::now() + LongestAttack;
    m_threads.emplace_back([this] { slow(); });
    m_threads.emplace_back([this] { chunked(); });
    m_threads.emplace_back([this] { headers(); });
    for (int sender = 0; sender < RefusedSenders; ++sender)
        m_threads.emplace_back([this, sender] { refused(sender); });
}

WebUnitAttacks::Figures WebUnitAttacks::stop() {
    m_stopping = true;
    for (std::thread& thread : m_threads)
        thread.join();
    m_threads.clear();
    for (const std::map<int, int>& answers : m_refusedFrom) {
        for (const auto& [status, times] : answers)
            m_figures.refusedAnswers[status] += times;
    }
    return m_figures;
}

void WebUnitAttacks::chunked() {
    const QByteArray chunk = QByteArray::number(64 * 1024, 16) + "\r\n" + QByteArray(64 * 1024, 'x') + "\r\n";
    const char* const starts[] = {"POST /", "POST /api/evaluations", "PUT /api/anything", "POST /index.html"};
    for (int round = 0; round < MostRounds && going(); ++round) {
        Connection connection(ChunkedFrom, m_port);
        long long written = 0;
        if (connection.write(QByteArray(starts[round % 4]) +
                             " HTTP/1.1\r\nHost: pc\r\nTransfer-Encoding: chunked\r\n\r\n")) {
            while (written < ChunkedBytes && going() && !connection.answering() && connection.write(chunk))
                written += chunk.size();
        }
        const int status = connection.answer();
        // A round that the end of the benchmark cut short says nothing of the server.
        if (!going())
            break;
        ++m_figures.chunkedAnswers[status];
        m_figures.chunkedMostWritten = std::max(m_figures.chunkedMostWritten, written);
    }
}

void WebUnitAttacks::headers() {
    // The same thousand lines over and over: what costs the server is their number, and the
    // attacker, who shares the processor with the server here, should spend little on them.
    QByteArray batch;
    for (int line = 0; line < 1000; ++line)
        batch += "X-Filler-" + QByteArray::number(line) + ": x\r\n";
    for (int round = 0; round < MostRounds && going(); ++round) {
        Connection connection(HeadersFrom, m_port);
        int lines = 0;
        if (connection.write("GET / HTTP/1.1\r\nHost: pc\r\n")) {
            while (lines < HeaderLines && going() && !connection.answering()) {
                if (!connection.write(batch))
                    break;
                lines += 1000;
            }
            if (lines == HeaderLines)
                connection.write("\r\n");
        }
        const int status = connection.answer();
        if (!going())
            break;
        ++m_figures.headerAnswers[status];
        m_figures.headerMostWritten = std::max(m_figures.headerMostWritten, lines);
    }
}

void WebUnitAttacks::slow() {
    std::vector<std::unique_ptr<Connection>> slow(SlowConnections);
    for (int line = 0; going(); ++line) {
        for (std::unique_ptr<Connection>& connection : slow) {
            if (!going())
                break;
            if (connection && connection->open() && !connection->answering()) {
                connection->write("X-Slow-" + QByteArray::number(line) + ": still here\r\n");
            } else if (m_figures.slowConnects < MostSlowConnects) {
                // Cut off at the deadline, or refused over the limit per address: it comes back.
                connection = std::make_unique<Connection>(SlowFrom, m_port);
                ++m_figures.slowConnects;
                connection->write("GET /api/templates HTTP/1.1\r\nHost: pc\r\n");
            }
        }
        for (int tenth = 0; tenth < 10 && going(); ++tenth)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    for (const std::unique_ptr<Connection>& connection : slow)
        m_figures.slowOpenAtEnd += connection && connection->open() && !connection->answering() ? 1 : 0;
}

// Requests without the right token, on the same connection for as long as the server keeps it.
void WebUnitAttacks::refused(int sender) {
    const QByteArray requests[] = {
        "GET /api/templates HTTP/1.1\r\nHost: pc\r\nAuthorization: Bearer 00000000000000000000000000000000\r\n\r\n",
        "GET /api/template?file=Limits.evt HTTP/1.1\r\nHost: pc\r\n\r\n",
        "GET /api/anything HTTP/1.1\r\nHost: pc\r\nAuthorization: Bearer guess\r\n\r\n"};
    std::map<int, int>& answers = m_refusedFrom[sender];
    std::unique_ptr<Connection> connection;
    for (int sent = 0; sent < MostRequests && going(); ++sent) {
        if (!connection || !connection->open())
            connection = std::make_unique<Connection>(RefusedFrom[sender], m_port);
        const int status = connection->write(requests[sent % 3]) ? connection->answer() : 0;
        if (going())
            ++answers[status];
    }
}
