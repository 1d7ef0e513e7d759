// A program that only starts and exits: the baseline of the whole-run benchmark.
int main() {
    return 0;
}
