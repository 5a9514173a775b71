#pragma once
// Runs fake D-Bus services on their own thread and connection, so that the
// code under test may make blocking calls to them from the test's thread.
#include <QDBusConnection>
#include <QMetaObject>
#include <QObject>
#include <QThread>
#include <memory>

class BusThread {
public:
    explicit BusThread(const QString& name) : name_(name) {
        thread_.start();
        context_ = new QObject();
        context_->moveToThread(&thread_);
        bus_ = std::make_unique<QDBusConnection>(QDBusConnection::connectToBus(QDBusConnection::SessionBus, name));
    }
    ~BusThread() {
        run([this] { delete context_; });
        QDBusConnection::disconnectFromBus(name_);
        thread_.quit();
        thread_.wait();
    }

    bool connected() const { return bus_->isConnected(); }
    QDBusConnection& bus() { return *bus_; }

    // Runs f on the service thread and waits for it.
    template <class F>
    void run(F f) {
        QMetaObject::invokeMethod(context_, std::move(f), Qt::BlockingQueuedConnection);
    }

    // Creates a T on the service thread (it lives there until deleted there).
    template <class T, class... A>
    T* make(A... args) {
        T* made = nullptr;
        run([&] { made = new T(args...); });
        return made;
    }
    template <class T>
    void destroy(T* object) {
        run([object] { delete object; });
    }

private:
    QString name_;
    QThread thread_;
    QObject* context_ = nullptr;
    std::unique_ptr<QDBusConnection> bus_;
};

inline bool haveSessionBus() { return QDBusConnection::sessionBus().isConnected(); }
