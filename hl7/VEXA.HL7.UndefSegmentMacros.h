// Ends one expansion of a segment catalogue (.def): undefines its HL7_* macros. No include guard:
// included after every expansion.
#undef HL7_CLASS_BEGIN
#undef HL7_CLASS_MEMBER
#undef HL7_CLASS_PHONE
#undef HL7_CLASS_END
#undef HL7_TYPE_BEGIN
#undef HL7_TYPE_COMPONENT
#undef HL7_TYPE_COMPONENT_TYPED
#undef HL7_TYPE_END
#undef HL7_SEGMENT_BEGIN
#undef HL7_COMPONENTS_BEGIN
#undef HL7_COMPONENT
#undef HL7_COMPONENT_GAP
#undef HL7_COMPONENTS_END
#undef HL7_FIELDS_BEGIN
#undef HL7_FIELD
#undef HL7_COMPOSITE
#undef HL7_TYPED
#undef HL7_CLASSED
#undef HL7_GAP
#undef HL7_FIELDS_END
#undef HL7_SEGMENT_END
