
TEST_F(retail_cumulative_window, MarkUpDialogTakesADiscountAndKeepsItsChoices)
{
    connectAs(u"admin"_s, AdminPassword);
    {
        TNaklNacRosnForm f;
        ASSERT_EQ(f.EditRovn->count(), 14);
        EXPECT_EQ(f.EditRovn->itemText(0), u"Без округления"_s);
        f.SetParams(-10, 2, true, 3, false, true, false);
        EXPECT_EQ(f.EditNacen->value(), 10);
        f.EditNacen->setValue(-7.5); // typed negative: its absolute value
        EXPECT_EQ(f.EditNacen->value(), 7.5);
        double nacen = 0;
        int rovn = 0, rovnL = 0;
        bool up = false, upL = true, maxCena = false, maxCenaL = true;
        f.GetParams(nacen, rovn, up, rovnL, upL, maxCena, maxCenaL);
        EXPECT_EQ(nacen, 7.5);
        EXPECT_EQ(rovn, 2);
        EXPECT_TRUE(up);
        EXPECT_EQ(rovnL, 3);
        EXPECT_FALSE(upL);
        EXPECT_TRUE(maxCena);
        EXPECT_FALSE(maxCenaL);
    }
    // The maximum-price boxes come back from the local settings.
    TNaklNacRosnForm again;
    EXPECT_TRUE(again.CheckmaxCena->isChecked());
    EXPECT_TRUE(again.EditRovnUp->isChecked());
    EXPECT_FALSE(again.CheckMaxCenaIsLiveneed->isChecked());
}
