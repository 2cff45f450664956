// Message boxes without a display: logged, answered with the default
// button, kept for tests to read.
#include "platform/dialogs.h"

#include <gtest/gtest.h>

using namespace tivor;

TEST(Dialogs, HeadlessAnswersWithTheDefaultAndKeepsWhatItShowed)
{
    auto dialogs = makeDialogs(); // offscreen platform: headless
    auto *headless = dynamic_cast<HeadlessDialogs *>(dialogs.get());
    ASSERT_NE(headless, nullptr);

    EXPECT_EQ(headless->error("Falta bibliotecas...", "Não foram encontradas"), DialogButton::Ok);
    EXPECT_EQ(headless->show({"Confirmar", "Remover?", DialogIcon::Question,
                              {DialogButton::Yes, DialogButton::No}, DialogButton::No}),
              DialogButton::No);
    ASSERT_EQ(headless->shown().size(), 2);
    EXPECT_EQ(headless->shown()[0].caption, "Falta bibliotecas...");
    EXPECT_EQ(headless->shown()[0].icon, DialogIcon::Error);
    EXPECT_EQ(headless->shown()[1].text, "Remover?");
}
