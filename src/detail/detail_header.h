#pragma once
// The page's first row: the listing's name and meta line, and the favorite,
// pin, broker and close buttons.
#include <QWidget>
#include <functional>

#include "detail/sections.h"

class QLabel;
class HoverButton;

class DetailHeader : public QWidget {
    Q_OBJECT

public:
    DetailHeader(const DetailContext& context, std::function<void()> onClose, QWidget* parent = nullptr);

    QLabel* nameLabel() const { return name_; }
    QLabel* metaLabel() const { return meta_; }
    HoverButton* starButton() const { return star_; }
    HoverButton* pinButton() const { return pin_; }
    HoverButton* brokerButton() const { return broker_; }
    HoverButton* closeButton() const { return close_; }

    // Reads everything afresh.
    void refresh();

protected:
    void changeEvent(QEvent* event) override;

private:
    DetailContext context_;
    QLabel* name_;
    QLabel* meta_;
    HoverButton* star_;
    HoverButton* pin_;
    HoverButton* broker_;
    HoverButton* close_;
};
