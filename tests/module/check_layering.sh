#!/usr/bin/env bash
# Dependencies point one way, as cmake/layers.txt says. Every #include of every C++ source,
# quoted or in angle brackets, is resolved as the compiler resolves it against the project's
# one include directory (the source tree): a quoted one first beside the including file,
# then from the top; "." and ".." are resolved. An include that lands on a project file must
# be of the includer's own layer or of one it uses (and in another layer's internal/ folder,
# never); one that lands outside the project must be a standard header, or the layer must
# use "outside". The rules are read as the configuration resolved them (cmake/layers.cmake,
# the one reader of cmake/layers.txt, writes them to the build tree's layers.resolved).
#
# Usage: check_layering.sh RESOLVED_RULES SOURCE_DIR [FILE...]
#   FILE... relative to SOURCE_DIR; by default every C++ source git knows of there, tracked
#   or new and not ignored (so the check needs git and the repository).
set -euo pipefail
source "${BASH_SOURCE[0]%/*}/require_git.sh"
resolved=$(realpath "$1")
cd "$2"
shift 2
rules=cmake/layers.txt
[[ -f $resolved ]] || {
  echo "no $resolved: configure the build, which resolves $rules"
  exit 1
}
if (($# > 0)); then
  files=("$@")
else
  require_git
  files=()
  while IFS= read -r -d '' file; do
    [[ -f $file ]] && files+=("$file") # a tracked file deleted in the work tree is gone
  done < <(git ls-files -z --cached --others --exclude-standard -- '*.cpp' '*.h')
fi
if ((${#files[@]} == 0)); then
  echo "no sources to check"
  exit 1
fi

# ---------------------------------------------------------------- the rules
# "folder FOLDER LAYER" (the longest folders first), "uses LAYER USED...", "std HEADER...".
declare -A uses=() std=()
folders=() folder_layer=()
while read -r kind first rest; do
  case $kind in
  folder)
    folders+=("$first")
    folder_layer+=("$rest")
    ;;
  uses) uses[$first]=" $rest " ;;
  std) for header in $first $rest; do std[$header]=1; done ;;
  esac
done <"$resolved"
if ((${#folders[@]} == 0 || ${#std[@]} == 0)); then
  echo "$resolved holds no folders or no standard headers"
  exit 1
fi

layer_of() { # PATH -> REPLY: its layer, "" for none
  local i folder
  REPLY=""
  for i in "${!folders[@]}"; do
    folder=${folders[i]}
    if [[ $folder == */ && $1 == "$folder"* || $1 == "$folder" ]]; then
      REPLY=${folder_layer[i]}
      return
    fi
  done
}

normalise() { # PATH -> REPLY: "." and ".." resolved; "" when it climbs out of the tree
  local IFS=/ part
  local -a parts out=()
  read -ra parts <<<"$1"
  for part in "${parts[@]}"; do
    case $part in
    '' | .) ;;
    ..)
      ((${#out[@]} > 0)) || {
        REPLY=""
        return
      }
      unset 'out[-1]'
      ;;
    *) out+=("$part") ;;
    esac
  done
  REPLY="${out[*]}"
}

# ---------------------------------------------------------------- the sources
failures=0
fail() { # FILE LINE MESSAGE
  echo "$1:$2: $3"
  failures=$((failures + 1))
}
declare -A file_layer=()
for file in "${files[@]}"; do
  layer_of "$file"
  if [[ -z $REPLY ]]; then
    fail "$file" 1 "belongs to no layer of $rules"
  fi
  file_layer[$file]=$REPLY
done

include_pattern='^[[:space:]]*#[[:space:]]*include[[:space:]]*(["<])([^">]*)[">]'
while IFS= read -r match; do
  file=${match%%:*} match=${match#*:}
  number=${match%%:*} text=${match#*:}
  [[ $text =~ $include_pattern ]] || continue
  form=${BASH_REMATCH[1]} written=${BASH_REMATCH[2]}
  own=${file_layer[$file]}
  [[ -n $own ]] || continue
  shown="$written"
  [[ $form == '"' ]] && shown="\"$written\"" || shown="<$written>"
  # Where the compiler finds it.
  target=""
  if [[ $form == '"' && $file == */* ]]; then
    normalise "${file%/*}/$written"
    [[ -n $REPLY && -f $REPLY ]] && target=$REPLY
  fi
  if [[ -z $target ]]; then
    normalise "$written"
    [[ -n $REPLY && -f $REPLY ]] && target=$REPLY
  fi
  if [[ -z $target ]]; then
    if [[ $written == /* ]]; then
      fail "$file" "$number" "includes $shown by an absolute path"
    elif [[ $written == *..* && -z $REPLY ]]; then
      fail "$file" "$number" "includes $shown, which climbs out of the source tree"
    elif [[ -z ${std[$written]+set} && ${uses[$own]} != *" outside "* ]]; then
      fail "$file" "$number" "includes $shown, from outside the project; layer $own may include the standard library alone"
    fi
    continue
  fi
  layer_of "$target"
  theirs=$REPLY
  via=""
  [[ $target != "$written" ]] && via=" ($target)"
  if [[ -z $theirs ]]; then
    fail "$file" "$number" "includes $shown$via, which belongs to no layer of $rules"
  elif [[ $theirs != "$own" && $target == */internal/* ]]; then
    fail "$file" "$number" "includes $shown$via, a header internal to layer $theirs"
  elif [[ $theirs != "$own" && ${uses[$own]} != *" $theirs "* && ${uses[$own]} != *" $target "* ]]; then
    used=${uses[$own]:1:-1}
    fail "$file" "$number" "includes $shown$via of layer $theirs; layer $own uses ${used:-no other layer} ($rules)"
  fi
done < <(grep -HnE "$include_pattern" -- "${files[@]}" || true)

if ((failures > 0)); then
  echo "$failures includes or sources break the layering of $rules"
  exit 1
fi
echo "${#files[@]} sources: every include keeps to the layering of $rules"
