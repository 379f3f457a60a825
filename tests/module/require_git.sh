# Sourced by the checks that list the sources through git: stops with the reason when git or
# the work tree is missing, so that such a check never passes on no files.
require_git() {
  command -v git >/dev/null || {
    echo "git is not installed: the check lists the sources through git"
    exit 1
  }
  git rev-parse --is-inside-work-tree >/dev/null 2>&1 || {
    echo "$PWD is not a git work tree: the check lists the sources through git"
    exit 1
  }
}
