#pragma once
// A one-shot HTTP listener on 127.0.0.1 with a port of the system's choosing
// (RFC 8252 loopback redirect). It waits for the one request that carries an
// OAuth answer ("state", "code" or "error" in its query), answers it with a
// short page and reports its request target. Other requests (a browser's
// favicon) get 404 and are ignored. Lives on the thread that created it.
#include <QByteArray>
#include <QObject>
#include <QString>
#include <QTimer>
#include <chrono>

class QTcpServer;
class QTcpSocket;

class LoopbackListener : public QObject {
    Q_OBJECT
public:
    enum Outcome { answered, cancelled, timedOut };

    // The target of a complete request head when it is a GET that carries an
    // OAuth answer; empty for anything else.
    static QByteArray answerTarget(const QByteArray& head);

    explicit LoopbackListener(QObject* parent = nullptr);
    ~LoopbackListener() override;

    // Starts listening; false when no port could be bound.
    bool listen();
    quint16 port() const;
    // The page the browser shows once the answer has arrived.
    void setPage(QString title, QString text);
    // Ends the wait with `timedOut` after this long.
    void setTimeout(std::chrono::milliseconds timeout);
    // Ends the wait with `cancelled`; nothing happens once it has ended.
    void cancel();

Q_SIGNALS:
    // Emitted once: the outcome and, for `answered`, the raw request target
    // ("/?state=...&code=...").
    void finished(LoopbackListener::Outcome outcome, QByteArray target);

private:
    void accept();
    void readFrom(QTcpSocket* socket);
    void finish(Outcome outcome, const QByteArray& target);

    QTcpServer* server_;
    QTimer timer_;
    QString title_;
    QString text_;
    bool done_ = false;
};
