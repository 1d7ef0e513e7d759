/*
 * Supplies empty construction and destruction, so m_hPrevious simply stays null here.
 */
#include "platform/cursor.h"

namespace platform {

BusyCursor::BusyCursor() = default;
BusyCursor::~BusyCursor() = default;

}  // namespace platform
