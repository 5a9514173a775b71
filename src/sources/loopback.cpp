/*
 * Takes connections on the loopback address, gathers each request's head piece by piece on its own
 * socket, and ends the wait with one signal. An OAuth answer, the timer and cancel() all lead to
 * finish(), where the first to arrive decides the outcome. The work runs on signals, so the owning
 * thread needs a running event loop, and listen() has to succeed before port() gives a usable
 * number.
 */
#include "sources/loopback.h"

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrlQuery>

namespace {
constexpr qsizetype kMaxRequest = 16 * 1024;
constexpr int kIdleMs = 10000;

QByteArray page(const QString& title, const QString& text) {
    return "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>" + title.toHtmlEscaped().toUtf8() +
           "</title></head><body style=\"font-family:sans-serif;margin:3em\"><h2>" +
           title.toHtmlEscaped().toUtf8() + "</h2><p>" + text.toHtmlEscaped().toUtf8() + "</p></body></html>";
}

void respond(QTcpSocket* socket, const QByteArray& status, const QByteArray& body) {
    socket->write("HTTP/1.1 " + status +
                  "\r\nContent-Type: text/html; charset=utf-8\r\nCache-Control: no-store\r\nConnection: close\r\n"
                  "Content-Length: " +
                  QByteArray::number(body.size()) + "\r\n\r\n" + body);
    // Closes only after the queued bytes are written, where abort() would drop them; the
    // disconnected signal then deletes the socket.
    socket->disconnectFromHost();
}

// The target of a GET request line, or nothing when the head is not one.
QByteArray targetOf(const QByteArray& head) {
    const QByteArray line = head.left(head.indexOf("\r\n"));
    const QList<QByteArray> parts = line.split(' ');
    // "GET /?code=a HTTP/1.1" splits into three parts; a doubled space adds an empty fourth and
    // the line is refused.
    if (parts.size() != 3 || parts[0] != "GET" || !parts[2].startsWith("HTTP/")) return {};
    return parts[1];
}

bool carriesAnswer(const QByteArray& target) {
    const qsizetype q = target.indexOf('?');
    if (q < 0) return false;
    // Only the names count, not the values: "/?error=" passes, "/?lang=en" does not.
    const QUrlQuery query(QString::fromUtf8(target.mid(q + 1)));
    return query.hasQueryItem(QStringLiteral("state")) || query.hasQueryItem(QStringLiteral("code")) ||
           query.hasQueryItem(QStringLiteral("error"));
}
}  // namespace

QByteArray LoopbackListener::answerTarget(const QByteArray& head) {
    const QByteArray target = targetOf(head);
    return carriesAnswer(target) ? target : QByteArray();
}

LoopbackListener::LoopbackListener(QObject* parent) : QObject(parent), server_(new QTcpServer(this)) {
    timer_.setSingleShot(true);
    connect(&timer_, &QTimer::timeout, this, [this] { finish(timedOut, {}); });
    connect(server_, &QTcpServer::newConnection, this, &LoopbackListener::accept);
}

LoopbackListener::~LoopbackListener() = default;

bool LoopbackListener::listen() { return server_->listen(QHostAddress::LocalHost, 0); }

quint16 LoopbackListener::port() const { return server_->serverPort(); }

void LoopbackListener::setPage(QString title, QString text) {
    title_ = std::move(title);
    text_ = std::move(text);
}

// A second call restarts the wait from zero.
void LoopbackListener::setTimeout(std::chrono::milliseconds timeout) { timer_.start(timeout); }

void LoopbackListener::cancel() { finish(cancelled, {}); }

void LoopbackListener::accept() {
    while (QTcpSocket* socket = server_->nextPendingConnection()) {
        // Sockets outlive the listener until their answer is sent.
        socket->setParent(nullptr);
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { readFrom(socket); });
        // Counted from acceptance and not restarted by data, so it bounds the connection's whole
        // life, even once the listener is gone. With the socket as context, the call lapses if the
        // socket is deleted earlier.
        QTimer::singleShot(kIdleMs, socket, [socket] { socket->abort(); socket->deleteLater(); });
    }
}

void LoopbackListener::readFrom(QTcpSocket* socket) {
    // A head may arrive in several reads, so what came before is kept on the socket and joined
    // with the new bytes.
    QByteArray head = socket->property("head").toByteArray() + socket->readAll();
    if (head.size() > kMaxRequest) {
        respond(socket, "431 Request Header Fields Too Large", {});
        return;
    }
    if (!head.contains("\r\n\r\n")) {
        socket->setProperty("head", head);
        return;
    }
    const QByteArray target = answerTarget(head);
    // A socket accepted before the wait ended can still deliver a request; it gets 404 and the
    // outcome stands.
    if (done_ || target.isEmpty()) {
        respond(socket, "404 Not Found", {});
        return;
    }
    respond(socket, "200 OK", page(title_, text_));
    finish(answered, target);
}

void LoopbackListener::finish(Outcome outcome, const QByteArray& target) {
    if (done_) return;
    // Set before the signal, so a slot that calls cancel() returns at once instead of emitting
    // again.
    done_ = true;
    timer_.stop();
    server_->close();
    Q_EMIT finished(outcome, target);
}
