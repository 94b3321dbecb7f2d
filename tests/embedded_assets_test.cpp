/*
 * Looks up an unknown embedded file name and expects a null pointer.
 */
#include <gtest/gtest.h>

#include "platform/base/embedded_assets.h"

TEST(EmbeddedAssets, UnknownNameIsNotFound) { EXPECT_EQ(brastelon::FindEmbeddedFile("no-such-file.bmp"), nullptr); }
