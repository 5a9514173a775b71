#pragma once
// The "Key statistics" card: the main statistics of the summary, the extra
// ones behind its More/Less link; a spinner while loading, a note when the
// summary has none.
#include "detail/more_card.h"

class StatisticsSection : public MoreCard {
    Q_OBJECT

public:
    StatisticsSection(const DetailContext& context, QWidget* parent = nullptr);

    StatGrid* grid() const { return grid_; }

    void refresh() override;

private:
    StatGrid* grid_;
};
