// Tests of Variant conversions, arrays and comparisons.
#include <gtest/gtest.h>

#include "rtl/variants.h"

using namespace rtl;

// Each constructor's resulting VarType. A char becomes a string, and VarArrayOf makes an array of
// Variants.
TEST(Variant, KindsOfValues) {
    struct Case { Variant v; TVarType type; };
    const Case kCases[] = {
        {Variant(), varEmpty},
        {Null(), varNull},
        {Variant(SmallInt{1}), varSmallint},
        {Variant(1), varInteger},
        {Variant(Int64{1}), varInt64},
        {Variant(Byte{1}), varByte},
        {Variant(Word{1}), varWord},
        {Variant(Cardinal{1}), varLongWord},
        {Variant(1.5f), varSingle},
        {Variant(1.5), varDouble},
        {Variant(Currency::FromInt(2)), varCurrency},
        {Variant::FromDateTime(45000.5), varDate},
        {Variant(true), varBoolean},
        {Variant("text"), varString},
        {Variant('c'), varString},
        {VarArrayOf({1, "a"}), static_cast<TVarType>(varArray | varVariant)},
    };
    for (const auto& c : kCases) EXPECT_EQ(VarType(c.v), c.type) << VarTypeAsText(c.type);
    EXPECT_TRUE(VarIsNull(Null()));
    EXPECT_TRUE(VarIsEmpty(Unassigned()));
    // Boolean counts as numeric and Currency as float, but a string never counts as numeric even
    // when it reads as a number.
    EXPECT_TRUE(VarIsNumeric(Variant(true)));
    EXPECT_TRUE(VarIsFloat(Variant(Currency())));
    EXPECT_FALSE(VarIsNumeric(Variant("1")));
}

TEST(Variant, Conversions) {
    EXPECT_EQ(Variant("42").AsInteger(), 42);
    // The string is trimmed and 2.5 rounds half to even to 2, while 3.5 rounds to 4.
    EXPECT_EQ(Variant(" 2.5 ").AsInteger(), 2);            // rounds half to even
    EXPECT_EQ(Variant(3.5).AsInt64(), 4);
    // True converts to -1, and Empty to 0.
    EXPECT_EQ(Variant(true).AsInteger(), -1);
    EXPECT_EQ(Variant().AsInteger(), 0);
    // Raw 25000 is 2.5, which rounds to 2.
    EXPECT_EQ(Variant(Currency::FromRaw(25000)).AsInteger(), 2);
    EXPECT_DOUBLE_EQ(Variant("1.25").AsDouble(), 1.25);
    // 1.25 becomes 12500 ten-thousandths.
    EXPECT_EQ(Variant(1.25).AsCurrency().Value, 12500);
    EXPECT_EQ(Variant("12.3456").AsCurrency().Value, 123456);

    EXPECT_EQ(Variant(12).AsString(), "12");
    EXPECT_EQ(Variant(0.1).AsString(), "0.1");
    EXPECT_EQ(Variant(true).AsString(), "True");
    EXPECT_EQ(Variant(Currency::FromRaw(12345)).AsString(), "1.2345");
    // Dates print as month/day/year without leading zeros.
    EXPECT_EQ(Variant::FromDateTime(EncodeDate(2024, 3, 5)).AsString(), "3/5/2024");
    EXPECT_EQ(Variant().AsString(), "");
    // VarToStr turns Null into "", whereas AsString on Null raises.
    EXPECT_EQ(VarToStr(Null()), "");

    EXPECT_TRUE(Variant("TRUE").AsBoolean());
    // Any nonzero number is true.
    EXPECT_TRUE(Variant(2).AsBoolean());
    EXPECT_FALSE(Variant("0").AsBoolean());
    EXPECT_EQ(Variant("3/5/2024").AsDateTime(), EncodeDate(2024, 3, 5));
    // An integer is taken as a day count.
    EXPECT_EQ(Variant(45000).AsDateTime(), 45000);

    EXPECT_EQ(VarType(VarAsType(Variant("7"), varInteger)), varInteger);
    EXPECT_EQ(VarAsType(Variant(7), varString).AsString(), "7");
    // "1.5" converted to Currency holds 15000.
    EXPECT_EQ(VarAsType(Variant("1.5"), varCurrency).AsCurrency().Value, 15000);
}

TEST(Variant, BadConversionsRaise) {
    try {
        Null().AsInteger();
        ADD_FAILURE();
    } catch (const EVariantTypeCastError& E) {
        // The message names Int64 as the target even though AsInteger was called.
        EXPECT_EQ(E.Message(), "Could not convert variant of type (Null) into type (Int64)");
    }
    EXPECT_THROW(Null().AsString(), EVariantTypeCastError);
    EXPECT_THROW(Variant("abc").AsDouble(), EVariantTypeCastError);
    EXPECT_THROW(Variant("maybe").AsBoolean(), EVariantTypeCastError);
    // 1 << 40 fits Int64 but not a 32-bit Integer, so the narrowing raises.
    EXPECT_THROW(Variant(Int64{1} << 40).AsInteger(), EVariantTypeCastError);
    EXPECT_THROW(Variant(true).AsDateTime(), EVariantTypeCastError);
    EXPECT_THROW(VarArrayOf({1}).AsString(), EVariantTypeCastError);
}

TEST(Variant, Arrays) {
    Variant A = VarArrayOf({1, "two", Null()});
    EXPECT_TRUE(VarIsArray(A));
    EXPECT_EQ(VarArrayDimCount(A), 1);
    // Three elements give bounds 0 to 2, so index 3 raises.
    EXPECT_EQ(VarArrayLowBound(A, 1), 0);
    EXPECT_EQ(VarArrayHighBound(A, 1), 2);
    EXPECT_EQ(A[1].AsString(), "two");
    EXPECT_TRUE(VarIsNull(A[2]));
    EXPECT_THROW(A[3], EVariantError);

    Variant Copy = A;   // a value: the copy has its own elements
    Copy[0] = 100;
    EXPECT_EQ(A[0].AsInteger(), 1);
    EXPECT_EQ(Copy[0].AsInteger(), 100);

    // Bounds come in pairs: dimension 1 runs 1..2 and dimension 2 runs 0..1, four elements in all.
    // An element never written is Empty even in a varInteger array.
    Variant M = VarArrayCreate({1, 2, 0, 1}, varInteger);
    M.Element({2, 1}) = 21;
    EXPECT_EQ(M.Element({2, 1}).AsInteger(), 21);
    EXPECT_TRUE(VarIsEmpty(M.Element({1, 0})));
    EXPECT_EQ(VarArrayHighBound(M, 2), 1);
    // Index 0 is below the first dimension's low bound of 1.
    EXPECT_THROW(M.Element({0, 0}), EVariantError);
    // Indexing a non-array raises.
    EXPECT_THROW(Variant(1)[0], EVariantError);

    // Wide bounds overflowed the element count to 0: an empty array whose bounds let A[0] write past it.
    EXPECT_THROW(VarArrayCreate({-2147483647 - 1, 2147483647}, varVariant), EVariantError);
    // This range holds 2147483648 elements, more than a 32-bit Integer can count, and is refused.
    EXPECT_THROW(VarArrayCreate({0, 2147483647}, varVariant), EVariantError);
    // Two dimensions of 65536 each make 4294967296 elements, which is refused as well.
    EXPECT_THROW(VarArrayCreate({0, 65535, 0, 65535}, varVariant), EVariantError);
    // A high bound one below the low bound gives zero elements and keeps its bounds.
    EXPECT_EQ(VarArrayHighBound(VarArrayCreate({5, 4}, varVariant), 1), 4);   // empty is allowed
}

// Across types, Empty sorts before Null and Null before every other value. Arrays are only ever
// equal or not equal, never ordered.
TEST(Variant, Comparisons) {
    struct Case { Variant a, b; TVariantRelationship expect; };
    const Case kCases[] = {
        {1, 1, vrEqual},
        {1, 2, vrLessThan},
        {2.5, 2, vrGreaterThan},
        {Int64{5}, 5.0, vrEqual},
        {"abc", "abd", vrLessThan},
        {"abc", "ABC", vrGreaterThan},                // strings compare case-sensitively
        {"10", 9, vrGreaterThan},                     // a string that reads as a number
        {"x", 9, vrGreaterThan},                      // otherwise as text
        {Null(), Null(), vrEqual},
        {Null(), 0, vrLessThan},                      // Null sorts first
        {"", Null(), vrGreaterThan},
        {Variant(), Null(), vrLessThan},
        {true, -1, vrEqual},
        {Currency::FromRaw(15000), 1.5, vrEqual},
        {Variant::FromDateTime(2), 3, vrLessThan},
        {VarArrayOf({1, "a"}), VarArrayOf({1, "a"}), vrEqual},
        {VarArrayOf({1, "a"}), VarArrayOf({1, "b"}), vrNotEqual},
        {VarArrayOf({1}), 1, vrNotEqual},
    };
    for (std::size_t I = 0; I < std::size(kCases); ++I) {
        // The case index identifies which row failed.
        SCOPED_TRACE(I);
        EXPECT_EQ(VarCompareValue(kCases[I].a, kCases[I].b), kCases[I].expect);
    }
    EXPECT_TRUE(Variant(1) == Variant(1.0));
    EXPECT_TRUE(Variant("a") != Variant("b"));
    EXPECT_TRUE(Variant(1) < Variant(2));
    // Unlike the ordering, Null is the same as Null but not as 0.
    EXPECT_TRUE(VarSameValue(Null(), Null()));
    EXPECT_FALSE(VarSameValue(Null(), 0));
}
