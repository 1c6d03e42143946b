#include "composer/ComposerStore.h"

#include "core/MVTtirraDataBase.h"

void ComposerStore::rememberAudience(const std::string& userId, long index) {
    const std::string stored = std::to_string(index);
    if (!MVTtirraDataBase::selectSaveVisibleWith(userId).empty())
        MVTtirraDataBase::updateSaveVisibleWith(userId, stored);
    else
        MVTtirraDataBase::insertSaveVisible(stored, userId);
}
