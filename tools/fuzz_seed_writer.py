"""What the seed scripts of the fuzz targets with generated streams share (their inputs
lead with three bytes: road and flags, block size, generated stream; see
fuzz/Fuzz_Support.h): the fixtures on several roads, and the generated streams
undamaged in several modes and with a few edits. Run from the top of the repository."""
import os

FIXTURES = 'tests/fixtures/containers'


def write(out, name, data):
    with open(os.path.join(out, name), 'wb') as f:
        f.write(bytes(data))


def write_seeds(out, roads, generated_modes, generated=3):
    """roads: (fixture name, mode, block size) each; the first 16000 bytes of the fixture
    are the data. generated_modes: the modes in which each generated stream is fed."""
    os.makedirs(out, exist_ok=True)
    for i, (name, mode, block) in enumerate(roads):
        with open(os.path.join(FIXTURES, name), 'rb') as f:
            write(out, 'seed_fixture_%d' % i, [mode, block, 0] + list(f.read()[:16000]))
    for choice in range(generated):
        for mode in generated_modes:
            write(out, 'seed_generated_%d_%02X' % (choice, mode), [mode, 1 + choice * 3, choice])
        write(out, 'seed_generated_%d_edits' % choice,
              [0x0A, 0, choice, 0, 0, 0, 200, 0x7F, 1, 0, 0, 90, 0xFF, 2, 0, 1, 10, 4])
