/*
 * Checks that the library initialisation call answers 1, including when repeated.
 */
#include <gtest/gtest.h>

#include "zembra/zembra.h"

TEST(Init, ConnectTotalDecoderAnswersOne) {
    EXPECT_EQ(Connect_Total_Decoder(), 1);
    EXPECT_EQ(Connect_Total_Decoder(), 1);
}
