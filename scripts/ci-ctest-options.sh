# shellcheck shell=bash
# Sourced by ./test.sh: the ctest options a CI run (CI=true) takes.
#
# A CI run that passed has run each of its tests once, within CI's time
# limit, and seen each one pass. It may choose a part of the tests, say more
# or less about them and schedule them; nothing else. So the run takes the
# options below and refuses every other one: some run no test (-N,
# --print-labels, the help), some turn a failure into a pass (--repeat
# until-pass or after-timeout, --rerun-failed, a longer --timeout,
# --no-tests=ignore), and some carry any setting inside (--preset, -S, -D).
# A list of what is taken rather than of what is refused, because ctest
# passes over an argument it does not know without a word: "-R=x", "-Lgui"
# and "--parallel=4" are dropped, and every test runs.

# The first argument a CI run refuses and why, as one line; nothing when it
# takes them all.
ci_refused_ctest_argument() {
  local argument
  while [ "$#" -gt 0 ]; do
    argument=$1
    shift
    case "$argument" in
    # Choosing the tests; saying more or less; scheduling them.
    -R | --tests-regex | -E | --exclude-regex | -L | --label-regex | -LE | --label-exclude \
      | -I | --tests-information \
      | -O | --output-log | --output-junit | --max-width \
      | --test-output-size-passed | --test-output-size-failed | --test-output-truncation \
      | -j | --parallel | --repeat-until-fail)
      if [ "$#" -eq 0 ]; then
        echo "\"$argument\" without its value"
        return 0
      fi
      shift
      ;;
    -U | --union \
      | -V | --verbose | -VV | --extra-verbose | -Q | --quiet | --debug | --progress \
      | --output-on-failure | --no-label-summary | --no-subproject-summary \
      | --schedule-random | --stop-on-failure | -j[0-9]*) ;;
    --repeat)
      if [ "$#" -eq 0 ]; then
        echo "\"$argument\" without its value"
        return 0
      fi
      case "$1" in
      until-fail:*) shift ;;
      until-pass:*)
        echo "\"--repeat $1\": a test that fails and then passes on a repeat would pass"
        return 0
        ;;
      after-timeout:*)
        echo "\"--repeat $1\": a test that ran out of time and then passes on a repeat would pass"
        return 0
        ;;
      *)
        echo "\"--repeat $1\": of its modes a CI run takes until-fail:<n> only"
        return 0
        ;;
      esac
      ;;
    # Refused, said why.
    -N | --show-only | --show-only=*)
      echo "\"$argument\": it lists the tests and runs none"
      return 0
      ;;
    --print-labels)
      echo "\"$argument\": it lists the labels and runs none"
      return 0
      ;;
    --rerun-failed)
      echo "\"$argument\": it runs again only what failed before, and the run would pass without the others"
      return 0
      ;;
    --timeout | --stop-time | --test-timeout)
      echo "\"$argument\": each test has the time CI gives it, no more"
      return 0
      ;;
    --no-tests=*)
      echo "\"$argument\": a run that finds no test fails"
      return 0
      ;;
    *)
      echo "\"$argument\": not one of the options a CI run takes"
      return 0
      ;;
    esac
  done
}
