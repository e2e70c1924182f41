#!/usr/bin/env bash
# The link check reports exactly the broken relative links of a small tree of pages, among them the fault a
# move into docs/ makes (a path still written from the repository's root), and passes over what is no link.
set -euo pipefail
check=$(dirname "$0")/check-doc-links.sh
tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT
mkdir -p "$tree/docs"
touch "$tree/LICENSE" "$tree/docs/pic.png" "$tree/docs/two words.png"

# Each page's lines; a line ending in "# broken" holds the one link the check must report.
cat >"$tree/README.md" <<'PAGE'
A page: [page](docs/page.md), [a section](docs/page.md#a-section), [the licence](LICENSE).
![picture](docs/pic.png "with a title") and ![spaces](docs/two%20words.png)
[web](https://example.org/missing.md), [mail](mailto:someone@example.org), [here](#here), [folder](docs/)
[gone](docs/missing.md) # broken
`[inline code](nowhere.md)`
```sh
[fenced](nowhere.md)
```
PAGE
cat >"$tree/docs/page.md" <<'PAGE'
![from the page](pic.png), [back](../README.md), [root-based](/LICENSE)
![written from the root](docs/pic.png) # broken
[the readme, not beside the page](README.md) # broken
[reference]: ../LICENSE
[broken reference]: ../NOTICE # broken
<img src="pic.png"> <a href="../missing.html">x</a> # broken
PAGE

expected=$(cd "$tree" && grep -n '# broken$' README.md docs/page.md | cut -d: -f1,2 | sort)
status=0
reported=$("$check" "$tree") || status=$?
if [ "$status" -eq 0 ]; then
    echo "the check passed a tree with broken links"
    exit 1
fi
found=$(printf '%s\n' "$reported" | cut -d: -f1,2 | sort)
if [ "$found" != "$expected" ]; then
    printf 'reported:\n%s\nexpected broken links at:\n%s\n' "$reported" "$expected"
    exit 1
fi

# Once the broken links are gone, the same tree passes.
sed -i '/# broken$/d' "$tree/README.md" "$tree/docs/page.md"
"$check" "$tree"
echo "ok"
