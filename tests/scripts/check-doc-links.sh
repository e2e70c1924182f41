#!/usr/bin/env bash
# Every relative link and image in README.md and docs/*.md names a file or folder that exists, seen from
# the page that holds it. Web addresses and anchors within a page are not followed; links inside code are
# not links.
set -euo pipefail
cd "${1:?usage: check-doc-links.sh REPOSITORY}"

# Prints "LINE TARGET" for each link target of a Markdown page: inline links and images, reference
# definitions and HTML src/href attributes, outside fenced code blocks and inline code.
link_targets() {
    awk '
        /^ *(```|~~~)/ { fenced = !fenced; next }
        fenced { next }
        {
            line = $0
            gsub(/`[^`]*`/, "", line)
            if (match(line, /^ *\[[^]]+\]: */)) {
                split(substr(line, RSTART + RLENGTH), definition, " ")
                print NR, definition[1]
            }
            while (match(line, /\]\([^)]*\)|(src|href)="[^"]*"/)) {
                found = substr(line, RSTART, RLENGTH)
                line = substr(line, RSTART + RLENGTH)
                if (found ~ /^\]/) found = substr(found, 3, length(found) - 3)
                else { sub(/^[a-z]+="/, "", found); sub(/"$/, "", found) }
                print NR, found
            }
        }' "$1"
}

# A link's file: its title, angle brackets, anchor and query taken off, spaces decoded.
link_path() {
    local target=${1%% *}
    target=${target#<}
    target=${target%>}
    target=${target%%#*}
    target=${target%%\?*}
    printf '%s' "${target//%20/ }"
}

is_relative() { [[ -n $1 && ! $1 =~ ^[a-zA-Z][a-zA-Z0-9+.-]*: ]]; }

broken=0
for page in README.md docs/*.md; do
    [ -f "$page" ] || continue
    while read -r line target; do
        path=$(link_path "$target")
        is_relative "$path" || continue
        if [[ $path == /* ]]; then resolved=.$path; else resolved=$(dirname "$page")/$path; fi
        if [ ! -e "$resolved" ]; then
            echo "$page:$line: $path does not exist"
            broken=1
        fi
    done < <(link_targets "$page")
done
exit "$broken"
