# fish completion for tarsen(1), installed in share/fish/vendor_completions.d.

# Each command's operands in order as its usage names them: "..." repeats the last.
function __tarsen_operands --argument-names command
    switch $command
        case symbols
            echo LIBRARY...
        case libraries
            echo DIRECTORY...
        case find
            echo NAME PATH...
        case init
            echo DIRECTORY
    end
end

# True when the command (the first word after tarsen) is one of those given,
# or, given none, before there is a command.
function __tarsen_command_is
    set -l words (commandline -opc)
    if set -q argv[1]
        contains -- "$words[2]" $argv
    else
        not set -q words[2]
    end
end

# True when the operand at the cursor is one of the kinds given.
function __tarsen_operand_is
    set -l words (commandline -opc)
    set -q words[2]; or return 1
    set -l kinds (string split ' ' -- (__tarsen_operands $words[2]))
    set -q kinds[1]; or return 1
    # The words after the command that are not options count the operands before the cursor.
    set -l index (math (count (string match -v -- '-*' $words[3..-1])) + 1)
    set -l kind $kinds[-1]
    if test $index -le (count $kinds)
        set kind $kinds[$index]
    else if not string match -q -- '*...' $kind
        return 1
    end
    contains -- (string replace -- ... '' $kind) $argv
end

# The Quick Libraries (.qlb in any letter case) and the directories on the way to one.
function __tarsen_libraries
    set -l token (commandline -ct)
    string match -r -i -- '^[^\t]*(?:\.qlb|/)(?:\t.*)?$' (complete -C "__fish_command_without_completions $token")
end

complete -c tarsen -f
complete -c tarsen -n __tarsen_command_is -a symbols -d 'the code and data symbols of each library'
complete -c tarsen -n __tarsen_command_is -a libraries -d 'the Quick Libraries of each directory'
complete -c tarsen -n __tarsen_command_is -a find -d 'the libraries that hold a symbol'
complete -c tarsen -n __tarsen_command_is -a init -d 'make a directory ready for the full-screen program'
complete -c tarsen -s h -l help -d 'show the usage, keys, files and exit statuses'
complete -c tarsen -n __tarsen_command_is -l version -d 'show the version'
complete -c tarsen -n '__tarsen_command_is symbols libraries' -l all -d 'also the names the listing leaves out'
complete -c tarsen -n '__tarsen_command_is symbols libraries find' -l json -d 'one JSON array instead of lines'
complete -c tarsen -n '__tarsen_operand_is LIBRARY PATH' -k -a '(__tarsen_libraries)'
complete -c tarsen -n '__tarsen_operand_is DIRECTORY' -a '(__fish_complete_directories)'
