// Surfaces hold the row order of the bitmaps they stand for: line y of a bottom-up surface
// is memory row height - 1 - y, and the Qt image over the memory is mapped accordingly.
#include <gtest/gtest.h>

#include <QPainter>

#include "platform/gdi/surface.h"

namespace test_platform_gdi_surface {

TEST(Surface, RowOrderAndImageMapping)
{
    for (bool bottomUp : {false, true}) {
        auto s = gdi::Surface::Create(3, 4, bottomUp);
        ASSERT_TRUE(s);
        EXPECT_EQ(12, s->Stride());
        const int row = bottomUp ? 3 : 0;
        EXPECT_EQ(reinterpret_cast<uint32_t*>(s->Bits() + row * s->Stride()), s->Line(0));

        // Painting line 0 through the image and its transform lands on line 0.
        QImage image = s->Image();
        {
            QPainter p(&image);
            p.setTransform(s->ImageTransform());
            p.fillRect(QRect(0, 0, 3, 1), QColor(10, 20, 30));
        }
        EXPECT_EQ(0xFF0A141Eu, s->Line(0)[2]) << bottomUp;
        EXPECT_EQ(0u, s->Line(1)[2]) << bottomUp;
        EXPECT_EQ(s->Bits(), image.constBits());  // the image is a view, not a copy
    }
}

TEST(Surface, RefusedSizes)
{
    EXPECT_FALSE(gdi::Surface::Create(0, 5, false));
    EXPECT_FALSE(gdi::Surface::Create(5, -1, false));
    EXPECT_FALSE(gdi::Surface::Create(65536, 65536, false));
}

}  // namespace test_platform_gdi_surface
