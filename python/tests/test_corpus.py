"""Real cameras' descriptions (../shared/corpus) over a memory device: every feature read, the
tree and a stub of each. Skipped without the corpus."""

from __future__ import annotations

import ast
import io

import pytest

import lxgenicam
from conftest import corpus_files, needs_corpus
from lxgenicam.stubs import write_stub

pytestmark = needs_corpus


@pytest.fixture(params=corpus_files(), ids=lambda path: path.name)
def corpus(request):
    with lxgenicam.open(xml=request.param) as camera:
        yield camera


def test_every_feature_reads_or_says_why(corpus):
    read = 0
    for feature in corpus.features("Invisible"):
        if feature.kind == "command":
            continue
        try:
            value = feature.value
        except lxgenicam.Error as error:
            # Memory that reads 0 gives values the description has no place for: said, not hidden.
            assert feature.name in str(error)
            continue
        expected = {"integer": int, "float": float, "enumeration": str, "boolean": bool, "string": str,
                    "register": bytes}.get(feature.kind, str)
        assert type(value) is expected, feature.name
        read += 1
    assert read >= 10


def test_the_tree_reaches_the_features(corpus):
    root = corpus.tree("Guru")
    walked = {feature.name for _, feature in root.walk()}
    listed = {feature.name for feature in corpus.features("Guru") if feature.category}
    assert walked and all(name in corpus for name in walked)
    # A feature is listed under the first category the library found it in; the tree has it there.
    assert listed <= walked


def test_stub_of_every_description(corpus):
    out = io.StringIO()
    count = write_stub(corpus, out)
    tree = ast.parse(out.getvalue())
    (camera_class,) = [node for node in tree.body if isinstance(node, ast.ClassDef)]
    annotated = [node.target.id for node in camera_class.body if isinstance(node, ast.AnnAssign)]
    assert len(annotated) == count >= 10 and len(set(annotated)) == count
