// The installed program context: scopes nest and give the previous one back; without one the
// context of defaults answers.
#include "foundation/ProgramContext.h"

#include <gtest/gtest.h>

TEST(ProgramContext, ScopesNestAndRestore)
{
    TProgramContext &defaults = ProgramContext();
    TProgramContext outer, inner;
    outer.TaskFolder = QStringLiteral("C:\\Tasks\\");
    {
        TProgramContextScope a(outer);
        EXPECT_EQ(&ProgramContext(), &outer);
        {
            TProgramContextScope b(inner);
            EXPECT_EQ(&ProgramContext(), &inner);
            EXPECT_TRUE(ProgramContext().TaskFolder.isEmpty());
        }
        EXPECT_EQ(ProgramContext().TaskFolder, QStringLiteral("C:\\Tasks\\"));
    }
    EXPECT_EQ(&ProgramContext(), &defaults);
}
