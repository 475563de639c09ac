# bash completion for zura: the commands, then each command's options as
# its --help lists them, then file names.
_zura()
{
    local current=${COMP_WORDS[COMP_CWORD]}
    if [ "$COMP_CWORD" -eq 1 ]; then
        COMPREPLY=($(compgen -W "$(zura --help 2>/dev/null | sed -n 's/^  \([a-z-]*\) .*/\1/p')" -- "$current"))
        return
    fi
    if [[ $current == -* ]]; then
        local options
        options=$(zura "${COMP_WORDS[1]}" --help 2>/dev/null | grep -o -- '--[a-z0-9-]*' | sort -u)
        COMPREPLY=($(compgen -W "$options" -- "$current"))
        return
    fi
    COMPREPLY=($(compgen -f -- "$current"))
}
complete -o filenames -F _zura zura
