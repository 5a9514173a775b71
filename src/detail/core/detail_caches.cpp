/*
 * Finds the caches among the store's direct children, or creates them there.
 */
#include "detail/core/detail_caches.h"

DetailCaches& DetailCaches::of(QObject& store) {
    if (auto* found = store.findChild<DetailCaches*>(QString(), Qt::FindDirectChildrenOnly)) return *found;
    return *new DetailCaches(&store);
}
