#pragma once
// Failures of the Google sign-in and of the spreadsheet service that are not
// data problems of a listing: the user gave up, the answer made no sense.
#include <QException>

class GoogleError : public QException {
public:
    enum Kind {
        cancelled,               // the user cancelled or declined, or the sign-in timed out
        authenticationRequired,  // the callback or the token answer did not complete the sign-in
        badServerResponse,       // an answer the protocol does not allow
        noBrowser,               // no browser could be opened for the sign-in
        notStored,               // the refresh token could not be kept in the keyring
    };
    explicit GoogleError(Kind kind, int status = 0) : kind_(kind), status_(status) {}
    Kind kind() const { return kind_; }
    // The HTTP status of a badServerResponse, 0 when it was no status.
    int status() const { return status_; }
    // The service is down or sends us elsewhere (5xx, 3xx): nothing to do
    // but wait.
    bool serviceDown() const { return status_ >= 500 || (status_ >= 300 && status_ < 400); }

    const char* what() const noexcept override;
    void raise() const override { throw *this; }
    GoogleError* clone() const override { return new GoogleError(*this); }

private:
    Kind kind_;
    int status_ = 0;
};
