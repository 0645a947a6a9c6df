// The index of list entries by the hash of their key: found as stored, through equal hashes and
// through the table's growth.
#include "tools/HashIndex.h"

#include <gtest/gtest.h>

#include <QHash>
#include <QString>

#include <set>
#include <vector>

TEST(HashIndex, FindsEveryIndexThroughEqualHashesAndGrowth)
{
    // keys whose hashes meet: every fourth one shares one hash, the rest their own; the index
    // grows from empty past several sizes
    std::vector<QString> keys;
    std::vector<size_t> hashes;
    THashIndex index;
    EXPECT_EQ(index.Find(1, [](int) { return true; }), -1);
    const int n = 5000;
    for (int i = 0; i < n; ++i) {
        keys.push_back(QStringLiteral("key %1").arg(i));
        hashes.push_back(i % 4 == 0 ? size_t(0xABCDEF) : qHash(keys.back()));
        index.Insert(hashes.back(), i);
    }
    ASSERT_EQ(index.Count(), n);
    for (int i = 0; i < n; ++i)
        ASSERT_EQ(index.Find(hashes[size_t(i)], [&](int k) { return keys[size_t(k)] == keys[size_t(i)]; }), i) << i;
    // a key not stored, under a hash in use and under one not in use
    EXPECT_EQ(index.Find(0xABCDEF, [](int) { return false; }), -1);
    EXPECT_EQ(index.Find(qHash(QStringLiteral("none")), [&](int k) { return keys[size_t(k)] == QStringLiteral("none"); }),
              -1);

    // equal hashes come in the order they were stored, also after the table grew
    std::vector<int> seen;
    index.Find(0xABCDEF, [&](int k) {
        seen.push_back(k);
        return false;
    });
    ASSERT_EQ(seen.size(), size_t(n / 4));
    for (size_t k = 0; k < seen.size(); ++k)
        EXPECT_EQ(seen[k], int(k) * 4);

    std::set<int> all;
    index.ForEach([&](int k) { all.insert(k); });
    EXPECT_EQ(all.size(), size_t(n));
    EXPECT_EQ(*all.rbegin(), n - 1);

    index.Clear();
    EXPECT_EQ(index.Count(), 0);
    EXPECT_EQ(index.Find(hashes[1], [](int) { return true; }), -1);
    index.Insert(hashes[1], 1);
    EXPECT_EQ(index.Find(hashes[1], [](int) { return true; }), 1);
}
