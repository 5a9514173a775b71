#pragma once
// Points one service's base address at a fake for the life of the object and
// puts the earlier address back afterwards, never the public host.
#include <QByteArray>
#include <QtGlobal>
#include <string>

class PointAt {
public:
    PointAt(const char* variable, const std::string& url)
        : variable_(variable), had_(qEnvironmentVariableIsSet(variable)), previous_(qgetenv(variable)) {
        qputenv(variable_, QByteArray::fromStdString(url));
    }
    ~PointAt() {
        // Unset would mean the public host: point at nothing instead.
        qputenv(variable_, had_ ? previous_ : QByteArray("http://127.0.0.1:9"));
    }
    PointAt(const PointAt&) = delete;
    PointAt& operator=(const PointAt&) = delete;

private:
    const char* variable_;
    bool had_;
    QByteArray previous_;
};
