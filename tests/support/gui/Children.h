// The named controls of a window, as a test looks them up.
#pragma once

#include <QString>
#include <QWidget>

#include <gtest/gtest.h>

namespace orvtest {

// The child of w of type T with the object name; a failure of the test when there is none.
template <class T>
T *child(QWidget *w, const char *name)
{
    T *c = w->findChild<T *>(QString::fromLatin1(name));
    EXPECT_NE(c, nullptr) << name;
    return c;
}

} // namespace orvtest
