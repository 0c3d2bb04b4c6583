// A repository's ".git" file and HEAD, which any checkout may hold anything
// in: the first line is what ".git" says (a "gitdir: …" file), the rest is
// HEAD. The branch reads without harm, is one line, and no more is read than
// the two files asked.
#include "features/devbar/rules/git_head.h"

#include "fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using FuzzInput::require;
    const auto parts = FuzzInput::split(FuzzInput::bytes(data, size));
    const QByteArray& gitFile = parts.first;
    const QByteArray& head = parts.second;
    if (const auto name = GitHead::branch(head))
        require(!name->isEmpty() && !name->contains(QLatin1Char('\n')));
    int reads = 0;
    const GitHead::ReadFile readFile = [&](const QString& path) -> std::optional<QByteArray> {
        ++reads;
        if (path == QLatin1String("/repo/.git"))
            return gitFile;
        if (path.endsWith(QLatin1String("/HEAD")))
            return head;
        return std::nullopt;
    };
    if (const auto name = GitHead::branch(QStringLiteral("/repo"), readFile))
        require(!name->contains(QLatin1Char('\n')));
    require(reads <= 3);
    const auto root = GitHead::repositoryRoot(QString::fromUtf8(gitFile), [](const QString& path) { return path.endsWith(QLatin1String("/a/.git")); });
    require(!root || root->endsWith(QLatin1String("/a")) || *root == QLatin1String("a"));
    return 0;
}
