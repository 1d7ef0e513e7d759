// The thin framework on real windows: message map chains, reflection, the exception
// boundary of the dispatch and the binding order.
#include <gtest/gtest.h>
