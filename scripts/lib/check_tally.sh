# Sourced by the checks (scripts/*_check.sh): the tally of passed and failed cases, and the
# statistics of a picture region.
passed=0
failed=0

# result ok|... NAME [WHY]: counts and says one case.
result() {
  if [ "$1" = ok ]; then
    echo "PASS $2"
    passed=$((passed + 1))
  else
    echo "FAIL $2: $3"
    failed=$((failed + 1))
  fi
}

# mean and standard deviation of a region of a picture, 0..1
stats() { convert "$1" -crop "$2" +repage -colorspace Gray -format '%[fx:mean] %[fx:standard_deviation]' info:; }
